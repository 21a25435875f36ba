// The export button's guard: a press while an export runs, or within a
// second of the previous one, does nothing (a double click gives one file).

export const EXPORT_GUARD_MS = 1000;
export const EXPORT_IMAGE_WAIT_MS = 3000;

export class ExportGuard {
  private running = false;
  private lastAt = -Infinity;

  constructor(private readonly now: () => number = Date.now) {}

  get busy(): boolean {
    return this.running;
  }

  /** Runs the export unless one runs or the last ended under a second ago; null when ignored. */
  async run<T>(job: () => Promise<T>): Promise<T | null> {
    const t = this.now();
    if (this.running || t - this.lastAt < EXPORT_GUARD_MS) return null;
    this.running = true;
    this.lastAt = t;
    try {
      return await job();
    } finally {
      this.running = false;
      this.lastAt = this.now();
    }
  }
}

/** The downloaded file's name for page position n. */
export const exportFileName = (n: number, language: 'VI' | 'EN' = 'VI'): string => (language === 'EN' ? `board-page-${n}.png` : `bang-trang-${n}.png`);
