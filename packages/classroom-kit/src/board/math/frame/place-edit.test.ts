import { describe, expect, it } from 'vitest';
import { placeEdit, type PlaceInput, type PxRect } from './place-edit';

const frame = { w: 1200, h: 675 };
const at = (y: number, h = 60): PxRect => ({ x: 300, y, w: 200, h });
const base = (o: Partial<PlaceInput>): PlaceInput => ({ canvas: at(300), top: 308, chipX: 320, frame, taken: () => false, ...o });
const takenAbove = (r: PxRect) => r.y < 300;

describe('placeEdit', () => {
  it.each<[string, Partial<PlaceInput>, { below: boolean; barY: number; chipsY: number }]>([
    ['room above: bar above, chips below', {}, { below: false, barY: 300 - 8 - 68, chipsY: 368 }],
    ['near the top: bar below, chips under it', { canvas: at(62), top: 70 }, { below: true, barY: 130, chipsY: 198 }],
    ['30 px from the top: chips under the bar', { canvas: at(22), top: 30 }, { below: true, barY: 90, chipsY: 158 }],
    ['the band above taken, below free: bar below', { taken: takenAbove }, { below: true, barY: 368, chipsY: 224 }],
    ['both bands taken: bar above', { taken: () => true }, { below: false, barY: 224, chipsY: 368 }],
    ['inside text: below the host box, chips a row lower', { hostBottom: 500 }, { below: true, barY: 508, chipsY: 576 }],
    ['inside text whose box ends above the canvas bottom', { hostBottom: 320 }, { below: true, barY: 368, chipsY: 436 }],
  ])('%s', (_, o, want) => {
    const p = placeEdit(base(o));
    expect({ below: p.below, barY: p.bar.y, chipsY: p.chips.y }).toEqual(want);
  });

  it.each<[string, Partial<PlaceInput>, { barX: number; barW: number; chipsX: number }]>([
    ['the bar is at least 480 wide and follows the first chip', {}, { barX: 300, barW: 480, chipsX: 320 }],
    ['kept inside the frame at the right edge', { canvas: { x: 1000, y: 300, w: 100, h: 60 }, chipX: 1150, chipsW: 200 }, { barX: 720, barW: 480, chipsX: 1000 }],
    ['a wide canvas widens the bar', { canvas: { x: -20, y: 300, w: 700, h: 60 }, chipX: -40 }, { barX: 0, barW: 700, chipsX: 0 }],
  ])('%s', (_, o, want) => {
    const p = placeEdit(base(o));
    expect({ barX: p.bar.x, barW: p.bar.w, chipsX: p.chips.x }).toEqual(want);
  });
});
