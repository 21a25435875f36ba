import { describe, expect, it } from 'vitest';
import { placeBox, type Rect } from './placement';

const room: Rect = { left: 0, top: 0, width: 1400, height: 900 };

describe('where the box stands', () => {
  it.each<[string, Rect, Rect, 'left' | 'right', boolean, number, ReturnType<typeof placeBox>]>([
    ['docked right below the stage top', room, { left: 200, top: 60, width: 1000, height: 700 }, 'right', false, 1000,
      { style: { top: 76, maxHeight: 808, right: 16 }, compact: false, narrow: false }],
    ['docked left at the stage edge', room, { left: 200, top: 60, width: 1000, height: 700 }, 'left', false, 1000,
      { style: { top: 76, maxHeight: 808, left: 216 }, compact: false, narrow: false }],
    ['a stage above the room keeps the gap', room, { left: -50, top: -40, width: 1000, height: 700 }, 'left', false, 1000,
      { style: { top: 16, maxHeight: 868, left: 16 }, compact: false, narrow: false }],
    ['a short room is compact and never under 240 px', { ...room, height: 300 }, { left: 0, top: 100, width: 800, height: 200 }, 'right', false, 800,
      { style: { top: 116, maxHeight: 240, right: 16 }, compact: true, narrow: false }],
    ['a touch sheet in a narrow board', room, room, 'right', true, 719, { style: {}, compact: false, narrow: true }],
    ['a touch sheet in a wide board', room, room, 'right', true, 720, { style: {}, compact: false, narrow: false }],
  ])('%s', (_, r, stage, dock, sheet, w, place) => {
    expect(placeBox(r, stage, dock, sheet, w)).toEqual(place);
  });
});
