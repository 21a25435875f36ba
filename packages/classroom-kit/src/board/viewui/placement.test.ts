import { describe, expect, it } from 'vitest';
import { fitPanel, keepShift, type Box, type PanelFacts } from './panel-fit';
import { selectionBarPlace } from './selection-place';

const FIT = { x: 0, y: 0, zoom: 1 };

describe('selectionBarPlace', () => {
  // Frame 800 px wide (0.5 px per unit), bar 200 px wide.
  it.each<[string, { x: number; y: number; w: number; h: number }, { x: number; y: number; zoom: number }, { x: number; y: number; side: string } | null]>([
    ['above a selection in the middle', { x: 700, y: 400, w: 200, h: 100 }, FIT, { x: 400, y: 400 / 900, side: 'above' }],
    ['below one near the top', { x: 700, y: 50, w: 200, h: 100 }, FIT, { x: 400, y: 150 / 900, side: 'below' }],
    ['inside the top of one filling the frame', { x: 700, y: 50, w: 200, h: 830 }, FIT, { x: 400, y: 50 / 900, side: 'inside' }],
    ['clamped 8 px inside on the left by its width', { x: 0, y: 400, w: 40, h: 40 }, FIT, { x: 108, y: 400 / 900, side: 'above' }],
    ['clamped on the right', { x: 1560, y: 400, w: 40, h: 40 }, FIT, { x: 692, y: 400 / 900, side: 'above' }],
    ['under a zoomed view', { x: 800, y: 450, w: 100, h: 50 }, { x: 400, y: 225, zoom: 2 }, { x: 450, y: 0.5, side: 'above' }],
    ['nothing when the selection is out of view', { x: 100, y: 100, w: 50, h: 50 }, { x: 800, y: 450, zoom: 2 }, null],
  ])('%s', (_, box, view, want) => {
    const p = selectionBarPlace(box, view, 800, 200);
    if (!want) return expect(p).toBeNull();
    expect(p!.side).toBe(want.side);
    expect(p!.x).toBeCloseTo(want.x, 6);
    expect(p!.y).toBeCloseTo(want.y, 6);
  });
});

const frame: Box = { left: 0, top: 0, right: 600, bottom: 400 };
const panel = (top: number, h: number, left = 100, w = 200): Box => ({ left, top, right: left + w, bottom: top + h });
const facts = (o: Partial<PanelFacts>): PanelFacts => ({ frame, panel: panel(210, 150), anchor: { left: 100, top: 160, right: 300, bottom: 200 }, preferred: 'down', maxHeight: 420, mayCover: false, ...o });

describe('fitPanel', () => {
  it.each<[string, Partial<PanelFacts>, { side: string; sheet: boolean; maxHeight: number; covers?: boolean }]>([
    ['fits below as the style sheet wants', {}, { side: 'down', sheet: false, maxHeight: 192 }],
    ['too tall below: above has more than 160', { panel: panel(210, 300), anchor: { left: 100, top: 220, right: 300, bottom: 260 } }, { side: 'up', sheet: false, maxHeight: 212 }],
    ['may cover: the whole panel over the formula', { panel: panel(210, 300), anchor: { left: 100, top: 90, right: 300, bottom: 130 }, mayCover: true }, { side: 'down', sheet: false, maxHeight: 302, covers: true }],
    ['little room anywhere: the roomier side scrolls', { panel: panel(210, 150), anchor: { left: 100, top: 150, right: 300, bottom: 260 } }, { side: 'up', sheet: false, maxHeight: 142 }],
    ['no side with 100 px: a sheet over the frame', { frame: { left: 0, top: 0, right: 600, bottom: 200 }, panel: panel(120, 300), anchor: { left: 100, top: 80, right: 300, bottom: 110 } }, { side: 'down', sheet: true, maxHeight: 184 }],
  ])('%s', (_, o, want) => {
    const f = fitPanel(facts(o));
    expect({ side: f.side, sheet: f.sheet, maxHeight: f.maxHeight }).toEqual({ side: want.side, sheet: want.sheet, maxHeight: want.maxHeight });
    if (want.covers !== undefined) expect(f.covers).toBe(want.covers);
  });

  it.each<[string, Box, number, number]>([
    ['pulled in from the right', panel(210, 100, 450, 200), -58, 584],
    ['shifted right from the left edge', panel(210, 100, -30, 200), 38, 584],
    ['wider than the frame: to the left margin', panel(210, 100, 50, 700), -42, 584],
    ['already inside', panel(210, 100, 100, 200), 0, 584],
  ])('%s', (_, p, dx, maxWidth) => {
    const f = fitPanel(facts({ panel: p }));
    expect([f.dx, f.maxWidth]).toEqual([dx, maxWidth]);
  });
});

describe('keepShift', () => {
  it.each<[string, Box, { dx: number; dy: number }]>([
    ['inside: nothing', { left: 50, top: 50, right: 250, bottom: 90 }, { dx: 0, dy: 0 }],
    ['over the right edge', { left: 500, top: 50, right: 650, bottom: 90 }, { dx: -58, dy: 0 }],
    ['wider than the frame: the left edge wins', { left: -20, top: 50, right: 700, bottom: 90 }, { dx: 28, dy: 0 }],
    ['above the top', { left: 50, top: -30, right: 250, bottom: 10 }, { dx: 0, dy: 38 }],
    ['below the bottom with room', { left: 50, top: 380, right: 250, bottom: 420 }, { dx: 0, dy: -28 }],
  ])('%s', (_, bar, want) => {
    expect(keepShift(bar, frame)).toEqual(want);
  });
});
