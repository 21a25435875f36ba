// What the timer stage shows and says, step by step: a device only shows
// "time's up" for a timer it saw running with time left, so one that opens
// or reconnects after the end shows nothing.

import { TIMER_DONE_HOLD_S, TIMER_WARN_S } from './constants';
import type { ActTimerView } from './types';

export type TimerAnn =
  | { key: 'actTimerAnnStart' | 'actTimerAnnAdded'; t: number }
  | { key: 'actTimerAnn1m' | 'actTimerAnn10s' | 'actTimerAnnStopped' | 'up' };

export interface TimerTrack {
  id: string | null;
  /** Seen running with time left. */
  seen: boolean;
  extraS: number;
  last: number | null;
  /** Monotonic ms until which "time's up" shows. */
  upUntil: number | null;
  stoppedUntil: number | null;
  ann: TimerAnn | null;
}

export type TimerShow = { kind: 'none' } | { kind: 'face'; remaining: number; warn: boolean } | { kind: 'up' };

export const NO_TIMER: TimerTrack = { id: null, seen: false, extraS: 0, last: null, upUntil: null, stoppedUntil: null, ann: null };

const HOLD_MS = TIMER_DONE_HOLD_S * 1000;

/** One step: the timer of the latest read, its seconds left now, and the monotonic time. */
export function trackTimer(prev: TimerTrack, timer: ActTimerView | null, remaining: number, nowMs: number): { track: TimerTrack; show: TimerShow } {
  const base = timer && timer.id === prev.id ? prev : { ...NO_TIMER, id: timer?.id ?? null, ann: prev.ann };
  if (!timer) {
    const ann = prev.stoppedUntil !== null && nowMs < prev.stoppedUntil ? prev.ann : null;
    return { track: { ...NO_TIMER, ann }, show: { kind: 'none' } };
  }
  if (timer.state === 'STOPPED') {
    if (!base.seen) return { track: base, show: { kind: 'none' } };
    const stoppedUntil = base.stoppedUntil ?? nowMs + HOLD_MS;
    const ann: TimerAnn | null = nowMs < stoppedUntil ? { key: 'actTimerAnnStopped' } : base.ann;
    return { track: { ...base, stoppedUntil, ann }, show: { kind: 'none' } };
  }
  if (timer.state === 'RUNNING' && remaining > 0) {
    let ann = base.ann;
    if (!base.seen) ann = { key: 'actTimerAnnStart', t: remaining };
    else if (timer.extraS > base.extraS) ann = { key: 'actTimerAnnAdded', t: remaining };
    else if (remaining !== base.last && remaining === 60) ann = { key: 'actTimerAnn1m' };
    else if (remaining !== base.last && remaining === 10) ann = { key: 'actTimerAnn10s' };
    const track = { ...base, seen: true, extraS: timer.extraS, last: remaining, upUntil: null, stoppedUntil: null, ann };
    return { track, show: { kind: 'face', remaining, warn: remaining <= TIMER_WARN_S } };
  }
  // DONE, or running at 0.
  if (!base.seen) return { track: base, show: { kind: 'none' } };
  const upUntil = base.upUntil ?? nowMs + HOLD_MS;
  const track = { ...base, last: 0, upUntil, ann: { key: 'up' } as TimerAnn };
  return { track, show: nowMs < upUntil ? { kind: 'up' } : { kind: 'none' } };
}

/** Sand heights by area in the 40 × 56 hourglass: p is the share of time gone. */
export function sandOf(remaining: number, totalS: number, done: boolean): { p: number; upper: number; lower: number } {
  const p = done || totalS <= 0 ? 1 : Math.min(1, Math.max(0, 1 - remaining / totalS));
  const r = Math.sqrt(1 - p);
  return { p, upper: 20 * r, lower: 20 * (1 - r) };
}
