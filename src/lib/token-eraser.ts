// Deleting the session token for good. On a shared school machine a token
// left behind would start the next student signed in as the previous one,
// so a failed delete is reported and tried again until it succeeds, and
// until then the device does not count as signed out.

export interface EraserTimers {
  setTimeout(fn: () => void, ms: number): unknown;
}

export const ERASE_RETRY_MS = [500, 1000, 2000, 5000, 10_000] as const;

export class TokenEraser {
  private pendingFlag = false;
  private running: Promise<boolean> | null = null;
  private attempt = 0;

  constructor(
    private readonly remove: () => Promise<void>,
    private readonly report: (error: unknown, attempt: number) => void,
    private readonly timers: EraserTimers = { setTimeout: (fn, ms) => setTimeout(fn, ms) },
  ) {}

  /** A delete is still owed: the token may still be stored. */
  get pending(): boolean {
    return this.pendingFlag;
  }

  /**
   * A new session's token is about to be stored over the old one: the delete
   * is no longer owed, and a retry still waiting must not remove the new token.
   */
  supersede(): void {
    this.pendingFlag = false;
    this.attempt = 0;
  }

  /**
   * Tries once now; answers whether the token is gone. On failure the
   * retries go on in the background until one succeeds.
   */
  async erase(): Promise<boolean> {
    this.pendingFlag = true;
    if (this.running) return this.running;
    this.running = this.tryOnce();
    const ok = await this.running;
    this.running = null;
    return ok;
  }

  private async tryOnce(): Promise<boolean> {
    try {
      await this.remove();
      this.pendingFlag = false;
      this.attempt = 0;
      return true;
    } catch (e) {
      this.attempt += 1;
      this.report(e, this.attempt);
      const wait = ERASE_RETRY_MS[Math.min(this.attempt - 1, ERASE_RETRY_MS.length - 1)]!;
      this.timers.setTimeout(() => {
        if (this.pendingFlag && !this.running) void this.erase();
      }, wait);
      return false;
    }
  }
}
