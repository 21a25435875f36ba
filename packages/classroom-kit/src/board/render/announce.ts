// The spoken side of the spotlight: a hidden live region of the board frame
// says the teacher is pointing, at most every 2.5 s, and is emptied once
// the spots have been gone that long.

import { SPOTLIGHT_SENTENCE } from './constants';

export const SPOT_SAY_MS = 2500;
export const SPOT_LIVE_CLASS = 'bspot-live';

export interface LiveRegion {
  textContent: string | null;
}

export interface AnnounceTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const globalTimers: AnnounceTimers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

export class SpotAnnouncer {
  private lastSaid = -Infinity;
  private lastSpot = -Infinity;
  private clearTimer: unknown = null;

  constructor(
    private readonly region: LiveRegion,
    private sentence: string = SPOTLIGHT_SENTENCE,
    private readonly timers: AnnounceTimers = globalTimers,
  ) {}

  /** The sentence in the screen's language; the next announcement uses it. */
  setSentence(sentence: string): void {
    this.sentence = sentence;
  }

  /** Called on each live paint with whether spots are on the page now. */
  update(hasSpots: boolean, now: number): void {
    this.cancelClear();
    const text = this.region.textContent ?? '';
    if (hasSpots) {
      this.lastSpot = now;
      if (text === '' || now - this.lastSaid >= SPOT_SAY_MS) {
        // The same words again get a trailing no-break space so they are read again.
        this.region.textContent = text === this.sentence ? `${this.sentence}\u00a0` : this.sentence;
        this.lastSaid = now;
      }
      return;
    }
    if (text === '') return;
    const due = this.lastSpot + SPOT_SAY_MS;
    if (now >= due) {
      this.region.textContent = '';
      return;
    }
    // Nothing may repaint once the spots are gone: empty the region on time anyway.
    this.clearTimer = this.timers.setTimeout(() => {
      this.clearTimer = null;
      this.update(false, due);
    }, due - now);
  }

  dispose(): void {
    this.cancelClear();
  }

  private cancelClear(): void {
    if (this.clearTimer === null) return;
    this.timers.clearTimeout(this.clearTimer);
    this.clearTimer = null;
  }
}
