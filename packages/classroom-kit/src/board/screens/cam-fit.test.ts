import { describe, expect, it } from 'vitest';
import { camLimits, camVars, fitCamStrip, HS_CAM_FIT, pickCamAxis, type CamAxis, type CamFit } from './cam-fit';

// Column 128–240 px, row 96–160 px, board gap 8–16 px, tile gap 4–8 px.
const { column, row } = camLimits(HS_CAM_FIT);

describe('fitCamStrip', () => {
  it.each<[string, CamAxis, number, number, number, Partial<CamFit>]>([
    ['spare room widens the gap first, then the strip', 'column', 1000, 450, 2, { pageW: 800, pageH: 450, gap: 16, strip: 184, tileGap: 8 }],
    ['beyond both maximums the rest stays empty', 'column', 1400, 450, 2, { pageW: 800, pageH: 450, gap: 16, strip: 240 }],
    ['too little room: minimums, the page takes the rest', 'column', 900, 450, 2, { pageW: 764, pageH: 429.75, gap: 8, strip: 128 }],
    ['tiles that do not fit at the widest gap get the narrowest', 'column', 1000, 450, 5, { strip: 184, tileGap: 4 }],
    ['a row under the page in portrait', 'row', 600, 800, 2, { pageW: 600, pageH: 337.5, gap: 16, strip: 160, tileGap: 8 }],
    ['a row with more tiles than fit', 'row', 600, 800, 3, { tileGap: 4 }],
    ['an empty box', 'column', 0, 0, 1, { pageW: 0, pageH: 0, gap: 8, strip: 128 }],
  ])('%s', (_, axis, width, height, tiles, want) => {
    expect(fitCamStrip(axis, { width, height }, axis === 'column' ? column : row, tiles)).toMatchObject({ axis, ...want });
  });
});

describe('pickCamAxis', () => {
  it.each<[string, number, number, CamAxis]>([
    ['portrait takes the row', 600, 800, 'row'],
    ['wide landscape keeps the column', 1600, 600, 'column'],
    ['a squarish landscape takes the row when its page is larger', 1000, 700, 'row'],
  ])('%s', (_, width, height, axis) => {
    expect(pickCamAxis({ width, height }, column, row, 2).axis).toBe(axis);
  });
});

describe('camVars', () => {
  it('writes the strip size, the grid gap taken back (never negative) and the tile gap', () => {
    const fit = fitCamStrip('column', { width: 900, height: 450 }, column, 2);
    expect(camVars(fit, 16)).toEqual({ '--cam-col-w': '128px', '--cam-gap-cut': '8px', '--cam-tile-gap': '8px' });
    expect(camVars({ ...fit, axis: 'row', gap: 20 }, 16)).toEqual({ '--cam-row-h': '128px', '--cam-gap-cut': '0px', '--cam-tile-gap': '8px' });
  });
});
