import { describe, expect, it } from 'vitest';
import { boardFit, overlayFit } from './geometry';

describe('deck geometry', () => {
  it.each([
    ['board 640 wide, content fits', 640, 500, { scale: 0.5, contentScale: 1 }],
    ['board 1280 wide, tall content shrinks', 1280, 720, { scale: 1, contentScale: 0.8 }],
  ])('%s', (_, w, ch, want) => expect(boardFit(w, ch)).toMatchObject({ w: 1280, h: 720, ...want }));

  it.each([
    ['a full body', 1280, 624, 600, { tight: false, w: 1280, h: 624, scale: 1, left: 0, top: 0 }],
    ['a wide body is centred across', 1600, 624, 600, { tight: false, w: 1280, scale: 1, left: 160, top: 0 }],
    ['a tall body is centred down', 1280, 824, 600, { tight: false, scale: 1, top: 100 }],
    ['a small body is tight', 700, 360, 300, { tight: true, w: 896, h: 437 }],
    ['a small wide body keeps its shape', 740, 200, 300, { tight: true, w: 1280, h: 437 }],
    ['tall content grows the page and shrinks the scale', 1280, 624, 780, { tight: false, h: 780, scale: 0.8, left: 128, top: 0 }],
  ])('%s', (_, w, h, ch, want) => expect(overlayFit(w, h, ch)).toMatchObject(want));
});
