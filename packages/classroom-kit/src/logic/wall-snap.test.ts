import { describe, expect, it } from 'vitest';
import { nextBoundary, tilesIn, wallCol, wallRow, wheelPx } from './wall-snap';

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

  it('counts line-mode wheel deltas as 16 px a line', () => {
    expect(wheelPx(3, 1)).toBe(48);
    expect(wheelPx(3, 0)).toBe(3);
  });
});
