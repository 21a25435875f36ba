import { describe, expect, it } from 'vitest';
import { placeTip } from './tip-place';

const view = { width: 1000, height: 700 };
const tip = { width: 100, height: 30 };
const box = (left: number, top: number, w: number, h: number) => ({ left, top, right: left + w, bottom: top + h });

describe('placeTip', () => {
  it.each([
    ['centred 8 px above the button', box(450, 300, 40, 40), null, { left: 420, top: 262 }],
    ['8 px below when the top would be above 4 px', box(450, 20, 40, 40), null, { left: 420, top: 68 }],
    ['kept 4 px inside the left edge', box(0, 300, 40, 40), null, { left: 4, top: 262 }],
    ['kept 4 px inside the right edge', box(980, 300, 20, 40), null, { left: 896, top: 262 }],
    ['8 px right of the tool rail, centred on the button', box(10, 200, 48, 48), box(4, 100, 60, 500), { left: 72, top: 209 }],
    ['8 px left of the rail when the right side would pass the edge', box(940, 200, 48, 48), box(936, 100, 60, 500), { left: 828, top: 209 }],
    ['a rail button near the bottom stays inside', box(10, 680, 48, 20), box(4, 100, 60, 600), { left: 72, top: 666 }],
  ])('%s', (_, button, rail, at) => {
    expect(placeTip(button, tip, view, rail)).toEqual(at);
  });
});
