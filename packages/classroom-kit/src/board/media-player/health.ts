// The player's health reports to the teacher: no storm of "loading" while
// every machine opens the item, no frame repeated for an unchanged state,
// and a frame counted as sent only once the sync took it.

export type HealthReason = 'LOADING' | 'BLOCKED' | 'ERROR' | '';

export interface HealthSink {
  sendPlaybackHealth(boardId: string, ok: boolean, reason: string): boolean;
}

export class HealthReporter {
  private last: string | null = null;
  /** Frames handed to the sync (the benchmark counts them). */
  sent = 0;

  constructor(
    private readonly sink: HealthSink,
    private readonly boardId: string,
  ) {}

  report(ok: boolean, reason: HealthReason = ''): void {
    const r = ok ? '' : reason;
    if (this.last === null && !ok && r === 'LOADING') return;
    const key = `${ok}|${r}`;
    if (key === this.last) return;
    if (!this.sink.sendPlaybackHealth(this.boardId, ok, r)) return;
    this.last = key;
    this.sent++;
  }
}
