// The spoken side of the spotlight: a hidden live region of the board frame
// says the teacher is pointing, at most every 2.5 s, and is emptied once
// the spots have been gone that long.

import { SPOTLIGHT_SENTENCE } from './constants';

export const SPOT_SAY_MS = 2500;
export const SPOT_LIVE_CLASS = 'bspot-live';

export interface LiveRegion {
  textContent: string | null;
}

export class SpotAnnouncer {
  private lastSaid = -Infinity;
  private lastSpot = -Infinity;

  constructor(private readonly region: LiveRegion) {}

  /** Called on each live paint with whether spots are on the page now. */
  update(hasSpots: boolean, now: number): void {
    const text = this.region.textContent ?? '';
    if (hasSpots) {
      this.lastSpot = now;
      if (text === '' || now - this.lastSaid >= SPOT_SAY_MS) {
        // The same words again get a trailing no-break space so they are read again.
        this.region.textContent = text === SPOTLIGHT_SENTENCE ? `${SPOTLIGHT_SENTENCE}\u00a0` : SPOTLIGHT_SENTENCE;
        this.lastSaid = now;
      }
      return;
    }
    if (text !== '' && now - this.lastSpot >= SPOT_SAY_MS) this.region.textContent = '';
  }
}
