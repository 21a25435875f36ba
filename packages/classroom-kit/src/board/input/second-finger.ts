// What a second finger does to the gesture in progress: a young finger
// stroke or marquee and any one-finger pan give way to a pinch; everything
// else keeps going and the new finger is ignored until it lifts.

import { PINCH_WINDOW_MS } from './constants';
import type { Drag } from './drag';

export type SecondFinger =
  /** Start a pinch; first end the gesture this way. */
  | { act: 'pinch'; end: 'none' | 'abortStroke' | 'cancelSelect' | 'endPan' }
  | { act: 'ignore' };

/** `other`: the finger already down; `t`: the new finger's event time. */
export function secondFinger(drag: Drag | null, other: number, t: number): SecondFinger {
  if (!drag) return { act: 'pinch', end: 'none' };
  if (drag.pointerId !== other || !drag.touch) return { act: 'ignore' };
  const young = t - drag.at < PINCH_WINDOW_MS;
  if (drag.kind === 'pan') return { act: 'pinch', end: 'endPan' };
  if (young && drag.kind === 'stroke') return { act: 'pinch', end: 'abortStroke' };
  if (young && drag.kind === 'select' && drag.marquee) return { act: 'pinch', end: 'cancelSelect' };
  return { act: 'ignore' };
}
