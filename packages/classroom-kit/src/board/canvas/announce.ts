// The spotlight sentence of a frame's hidden live region: said when spots
// show, again at most every SPOT_SAY_HOLD_MS while they last, and emptied
// once they have been gone that long.

import { SPOT_LIVE_CLASS } from '../render/announce';
import { SPOT_SAY_HOLD_MS } from './constants';

interface Said {
  at: number;
  lastSpot: number;
}

const said = new WeakMap<Element, Said>();

export function announceSpot(frame: Element, spots: number, sentence: string, now: number): void {
  const region = frame.querySelector(`.${SPOT_LIVE_CLASS}`);
  if (!region) return;
  let s = said.get(region);
  if (!s) said.set(region, (s = { at: -Infinity, lastSpot: -Infinity }));
  const text = region.textContent ?? '';
  if (spots > 0) {
    s.lastSpot = now;
    if (text === '' || now - s.at >= SPOT_SAY_HOLD_MS) {
      // The same words again get a trailing no-break space so they are read again.
      region.textContent = text === sentence ? `${sentence}\u00a0` : sentence;
      s.at = now;
    }
    return;
  }
  if (text !== '' && now - s.lastSpot >= SPOT_SAY_HOLD_MS) region.textContent = '';
}
