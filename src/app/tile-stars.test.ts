import { describe, expect, it } from 'vitest';
import { tileStarsOf } from './tile-stars';

const read = (visibility: string) => ({ visibility, myCount: 4, counts: [{ accountId: 'u-an', count: 4 }, { accountId: 'u-binh', count: 2 }] });

describe('stars on the room tiles', () => {
  it.each([
    { visibility: 'ALL', own: 4, other: 2 },
    { visibility: 'SELF', own: 4, other: 0 },
    { visibility: 'OFF', own: 0, other: 0 },
  ])('visibility $visibility: own $own, a classmate $other', ({ visibility, own, other }) => {
    const of = tileStarsOf(read(visibility), 'u-an');
    expect([of('u-an'), of('u-binh'), of('u-nobody')]).toEqual([own, other, 0]);
  });

  it('nothing read yet: no stars', () => {
    expect(tileStarsOf(null, 'u-an')('u-an')).toBe(0);
  });
});
