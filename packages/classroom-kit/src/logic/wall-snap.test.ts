import { describe, expect, it } from 'vitest';
import { nextBoundary, tilesIn, tilesInView, wallCol, wallRow, wheelPx } from './wall-snap';

describe('wall snap arithmetic', () => {
  it.each([
    // frame, tile, gap → tiles
    [600, 180, 8, 3],
    [600, 120, 8, 5],
    [100, 300, 8, 1],
    [0, 100, 8, 1],
  ])('%i px holds %i px tiles (gap %i) %i times', (frame, tile, gap, n) => {
    expect(tilesIn(frame, tile, gap)).toBe(n);
  });

  it('vertical: rows share the frame height exactly', () => {
    // Tiles 320 wide are 180 tall; 600 px hold 3 rows with two 8 px gaps.
    expect(wallRow(600, 320, 8)).toBeCloseTo((600 - 16) / 3);
  });

  it('horizontal: three tiles with room for five keep their natural width', () => {
    const natural = (90 * 16) / 9;
    expect(wallCol(5 * natural + 4 * 8, 90, 3, 8)).toBeNull();
  });

  it('horizontal: more tiles than fit get a width at which a whole number fills the strip', () => {
    // Natural 160 px: 700 px hold round(708 / 168) = 4 tiles.
    expect(wallCol(700, 90, 9, 8)).toBeCloseTo((700 - 24) / 4);
  });

  it.each([
    [0, 168, 1, 1000, 168],
    [168, 168, 1, 1000, 336],
    [100, 168, 1, 1000, 168],
    [100, 168, -1, 1000, 0],
    [336, 168, -1, 1000, 168],
    [950, 168, 1, 1000, 1000],
    [0, 168, -1, 1000, 0],
    // A scroll offset rounded down from a fractional boundary stands on it: the next step moves on.
    [313, 156.8, 1, 5000, 470.4],
    [470, 156.8, -1, 5000, 313.6],
  ])('from %i (step %i) towards %i ends at a boundary', (pos, step, dir, max, to) => {
    expect(nextBoundary(pos, step, dir as 1 | -1, max)).toBeCloseTo(to, 6);
  });

  // Tiles 135 px long every 143 px (gap 8) from 0; a view of 421 px holds three.
  const tiles = { lead: 0, size: 135, pitch: 143 };
  it.each([
    // pos, extent, count → [from, to)
    [0, 421, 38, 0, 3],
    // One step down: the first tile is gone, the fourth is in.
    [143, 421, 38, 1, 4],
    // Mid-scroll: a sliver of the tile above and of the one below are in view.
    [100, 421, 38, 0, 4],
    // A tile ending exactly at the view's top, or starting at its bottom, is not in it.
    [135, 429 - 135, 38, 1, 3],
    [0, 429, 38, 0, 3],
    // The end of a short strip.
    [0, 421, 2, 0, 2],
    // Scrolled past every tile, or no view at all.
    [10_000, 421, 38, 0, 0],
    [0, 0, 38, 0, 0],
    [0, 421, 0, 0, 0],
  ])('from %i, a view of %i px over %i tiles holds tiles %i to %i', (pos, extent, count, from, to) => {
    expect(tilesInView(pos, extent, tiles, count)).toEqual({ from, to });
  });

  it('a strip whose tiles start past a border counts from their first', () => {
    expect(tilesInView(0, 421, { ...tiles, lead: 20 }, 38)).toEqual({ from: 0, to: 3 });
    expect(tilesInView(0, 450, { ...tiles, lead: 20 }, 38)).toEqual({ from: 0, to: 4 });
    // Unlaid tiles are in no view.
    expect(tilesInView(0, 421, { ...tiles, size: 0 }, 38)).toEqual({ from: 0, to: 0 });
  });

  it('counts line-mode wheel deltas as 16 px a line', () => {
    expect(wheelPx(3, 1)).toBe(48);
    expect(wheelPx(3, 0)).toBe(3);
  });
});
