import { describe, expect, it } from 'vitest';
import { placeBeside, placeNear, type MenuAlign, type Rect } from './menu-place';

const WINDOW: Rect = { left: 0, top: 0, right: 1000, bottom: 800 };
const MENU = { width: 200, height: 150 };
const at = (left: number, top: number, width = 40, height = 30): Rect => ({ left, top, right: left + width, bottom: top + height });

describe('placeNear', () => {
  it.each<[string, Rect, MenuAlign, Rect, { left: number; top: number }]>([
    ['opens below, start edges level', at(100, 100), 'start', WINDOW, { left: 100, top: 134 }],
    ['end: right edges level', at(700, 100), 'end', WINDOW, { left: 540, top: 134 }],
    ['right wall: pushed in 8 px', at(900, 100), 'start', WINDOW, { left: 792, top: 134 }],
    ['left wall: an end menu pushed in 8 px', at(20, 100, 40), 'end', WINDOW, { left: 8, top: 134 }],
    ['bottom wall: flips above the anchor', at(100, 700), 'start', WINDOW, { left: 100, top: 546 }],
    ['bottom edge exactly met: stays below', at(100, 608), 'start', WINDOW, { left: 100, top: 642 }],
    ['one pixel past the bottom margin: flips', at(100, 609), 'start', WINDOW, { left: 100, top: 455 }],
    ['top wall: an anchor at the top opens below', at(100, 10), 'start', WINDOW, { left: 100, top: 44 }],
    ['a box not at the origin keeps its own margins', at(150, 120), 'start', { left: 200, top: 100, right: 600, bottom: 500 }, { left: 208, top: 154 }],
  ])('%s', (_, anchor, align, box, want) => {
    expect(placeNear(anchor, MENU, box, align)).toEqual(want);
  });

  it('clamps into a short box when neither below nor above has room', () => {
    const box = { left: 0, top: 0, right: 1000, bottom: 300 };
    expect(placeNear(at(100, 100), { width: 200, height: 250 }, box)).toEqual({ left: 100, top: 42 });
  });

  it('keeps the start visible when the menu is wider or taller than the box', () => {
    expect(placeNear(at(100, 100), { width: 1200, height: 900 }, WINDOW)).toEqual({ left: 8, top: 8 });
  });
});

describe('placeBeside', () => {
  it.each<[string, Rect, MenuAlign, { left: number; top: number }]>([
    ['right side has more room', at(100, 200), 'start', { left: 148, top: 200 }],
    ['right wall: goes to the left side', at(800, 200), 'start', { left: 592, top: 200 }],
    ['equal room: right side', at(480, 200), 'start', { left: 528, top: 200 }],
    ['bottom wall: top level with the anchor, clamped', at(100, 750), 'start', { left: 148, top: 642 }],
    ['top wall: clamped to the margin', at(100, -20), 'start', { left: 148, top: 8 }],
  ])('%s', (_, anchor, align, want) => {
    expect(placeBeside(anchor, MENU, WINDOW, align)).toEqual(want);
  });

  it('takes a side whose room is exactly the menu width', () => {
    // Right room: 1000 - 8 - (784 + 8) = 200; left room: 150 - 16 = 134.
    expect(placeBeside({ left: 150, top: 200, right: 784, bottom: 230 }, MENU, WINDOW)).toEqual({ left: 792, top: 200 });
  });

  it.each<[MenuAlign, { left: number; top: number }]>([
    ['start', { left: 92, top: 234 }],
    ['end', { left: 8, top: 234 }],
  ])('falls back to placeNear (%s) when neither side has room', (align, want) => {
    const box = { left: 0, top: 0, right: 300, bottom: 800 };
    // Both sides have 84 px for a 200 px menu.
    const anchor = { left: 100, top: 200, right: 200, bottom: 230 };
    expect(placeBeside(anchor, MENU, box, align)).toEqual(want);
    expect(placeBeside(anchor, MENU, box, align)).toEqual(placeNear(anchor, MENU, box, align));
  });
});
