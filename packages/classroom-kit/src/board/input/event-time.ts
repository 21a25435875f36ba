// A sample's time: the event's stamp, unless the web view stamps events on
// another clock, in which case the monotonic clock at handling time.

import { STAMP_DRIFT_MS } from './constants';

export function eventTime(stamp: number, now: number): number {
  return Number.isFinite(stamp) && Math.abs(stamp - now) <= STAMP_DRIFT_MS ? stamp : now;
}
