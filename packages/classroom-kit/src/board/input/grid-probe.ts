// Whether the mouse reports positions on a grid (whole CSS pixels, or
// device pixels), from its last few positions. The ink conditioner takes
// the step as its quantum; fractional positions (macOS, pens) give 0.

import { GRID_SEEN } from './constants';

const EPS = 0.001;

const onGrid = (v: number): boolean => Math.abs(v - Math.round(v)) <= EPS;

export class GridProbe {
  private readonly seen = new Float64Array(GRID_SEEN * 2);
  private count = 0;
  private next = 0;

  observe(x: number, y: number): void {
    this.push(x);
    this.push(y);
  }

  /** The grid step in CSS px for this device pixel ratio: 1, 1/dpr or 0 (none, or too few positions). */
  step(dpr: number): number {
    if (this.count < this.seen.length) return 0;
    if (this.seen.every(onGrid)) return 1;
    if (dpr > 1 && this.seen.every((v) => onGrid(v * dpr))) return 1 / dpr;
    return 0;
  }

  private push(v: number): void {
    this.seen[this.next] = v;
    this.next = (this.next + 1) % this.seen.length;
    if (this.count < this.seen.length) this.count += 1;
  }
}
