import { describe, expect, it } from 'vitest';
import { centreOn, facePlace } from './placement';

const board = { left: 100, top: 50, width: 816, height: 466 };
const face = { width: 100, height: 50 };

describe('timer face placement', () => {
  it.each([
    [null, 100 + 8 + 0.5 * 700, 58],
    [{ x: 0, y: 0 }, 108, 58],
    [{ x: 1, y: 1 }, 100 + 8 + 700, 50 + 8 + 400],
    [{ x: 3, y: -1 }, 808, 58],
  ])('at %j', (pos, left, top) => {
    expect(facePlace(board, face, pos, [])).toEqual({ left, top });
  });

  it('moves just below a keep-clear element, staying inside the board', () => {
    const button = { left: 400, top: 52, width: 120, height: 40 };
    expect(facePlace(board, face, null, [button])).toEqual({ left: 458, top: 100 });
    const tall = { left: 400, top: 52, width: 120, height: 450 };
    expect(facePlace(board, face, null, [tall])).toEqual({ left: 458, top: 50 + 466 - 8 - 50 });
    const aside = { left: 10, top: 52, width: 60, height: 40 };
    expect(facePlace(board, face, null, [aside])).toEqual({ left: 458, top: 58 });
  });

  it('centres on the deck bar', () => {
    expect(centreOn({ left: 0, top: 0, width: 300, height: 60 }, face)).toEqual({ left: 100, top: 5 });
  });
});
