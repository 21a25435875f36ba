// How long the last frames took to paint, for diagnostics and benchmarks:
// the GPU worker's render and the 2D painter keep theirs alike, so the two
// can be read side by side.

export const FRAME_TIMES_KEPT = 600;

export interface FrameTimesSummary {
  /** Frames timed since the start. */
  frames: number;
  /** Quantiles and the largest of the last FRAME_TIMES_KEPT, in ms. */
  p50: number;
  p99: number;
  max: number;
}

export class FrameTimes {
  private readonly times: number[] = [];
  frames = 0;

  add(ms: number): void {
    this.times.push(ms);
    if (this.times.length > FRAME_TIMES_KEPT) this.times.shift();
    this.frames++;
  }

  summary(): FrameTimesSummary {
    const sorted = [...this.times].sort((a, b) => a - b);
    const q = (p: number): number => (sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))]! : 0);
    return { frames: this.frames, p50: q(0.5), p99: q(0.99), max: sorted.at(-1) ?? 0 };
  }
}
