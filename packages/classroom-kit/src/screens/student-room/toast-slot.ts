// The room's single toast slot and the one arbiter that decides it. A toast
// handed in replaces whatever shows; the room's own toasts wait their turn:
// the welcome first (skipped when the activities' join band already says
// the student is in), then the watermark's introduction (only once the
// welcome is over, shown or skipped), then the last media network failure,
// then the last weak-network step. Every waiting toast gets its turn once
// the slot is free, so no source hides another for good.

import type { ReactNode } from 'react';

export const DEFAULT_TOAST_MS = 3_200;
export const LONG_TOAST_MS = 6_000;
export const ASSIGNED_TOAST_MS = 8_000;
export const QUIZ_ENDED_TOAST_MS = 8_000;

export interface ToastSpec {
  text: ReactNode;
  icon?: string;
  pop?: boolean;
  kind?: 'info' | 'warn';
  long?: boolean;
  /** Wins over `long`. */
  ms?: number;
  speak?: boolean;
  action?: { label: ReactNode; onClick: () => void };
}

export function toastMs(t: Pick<ToastSpec, 'long' | 'ms'>): number {
  return t.ms ?? (t.long ? LONG_TOAST_MS : DEFAULT_TOAST_MS);
}

export type SlotSource = 'toast' | 'welcome' | 'watermark' | 'netFail' | 'weak';

export interface Shown {
  readonly source: SlotSource;
  readonly id: number;
  readonly ms: number;
  /** The toast handed in (source `toast`). */
  readonly spec?: ToastSpec;
  /** The failed kind (source `netFail`). */
  readonly netKind?: 'mic' | 'cam';
}

export interface SlotState {
  readonly shown: Shown | null;
  readonly welcome: 'wait' | 'due' | 'done';
  readonly watermark: 'none' | 'due' | 'done';
  readonly net: { key: string; kind: 'mic' | 'cam' } | null;
  readonly weak: number | null;
  readonly joinBand: boolean;
  readonly seq: number;
  /** Keys and steps already queued once. */
  readonly lastNetKey: string | null;
  readonly lastWeak: number | null;
}

export const SLOT_START: SlotState = Object.freeze({
  shown: null,
  welcome: 'wait',
  watermark: 'none',
  net: null,
  weak: null,
  joinBand: false,
  seq: 0,
  lastNetKey: null,
  lastWeak: null,
});

export type SlotEvent =
  | { kind: 'push'; spec: ToastSpec }
  | { kind: 'connected' }
  | { kind: 'joinBand'; joined: boolean }
  | { kind: 'watermark' }
  | { kind: 'netFail'; key: string; netKind: 'mic' | 'cam' }
  | { kind: 'weak'; step: number }
  | { kind: 'expire'; id: number };

/** What the free slot takes next; the welcome under the join band is skipped. */
function fill(s: SlotState): SlotState {
  if (s.shown) return s;
  let st = s;
  if (st.welcome === 'due' && st.joinBand) st = { ...st, welcome: 'done' };
  const next = (source: SlotSource, ms: number, extra: Partial<Shown> = {}): Shown => ({ source, id: st.seq + 1, ms, ...extra });
  if (st.welcome === 'due') return { ...st, welcome: 'done', seq: st.seq + 1, shown: next('welcome', DEFAULT_TOAST_MS) };
  if (st.welcome === 'done' && st.watermark === 'due') return { ...st, watermark: 'done', seq: st.seq + 1, shown: next('watermark', LONG_TOAST_MS) };
  if (st.net) return { ...st, net: null, seq: st.seq + 1, shown: next('netFail', DEFAULT_TOAST_MS, { netKind: st.net.kind }) };
  if (st.weak !== null) return { ...st, weak: null, seq: st.seq + 1, shown: next('weak', DEFAULT_TOAST_MS) };
  return st;
}

export function slotStep(s: SlotState, e: SlotEvent): SlotState {
  switch (e.kind) {
    case 'push':
      // A welcome cut short by a handed-in toast has still been seen.
      return { ...s, seq: s.seq + 1, shown: { source: 'toast', id: s.seq + 1, ms: toastMs(e.spec), spec: e.spec } };
    case 'connected':
      return fill(s.welcome === 'wait' ? { ...s, welcome: 'due' } : s);
    case 'joinBand':
      return fill({ ...s, joinBand: e.joined });
    case 'watermark':
      return fill(s.watermark === 'none' ? { ...s, watermark: 'due' } : s);
    case 'netFail':
      if (e.key === s.lastNetKey) return s;
      return fill({ ...s, net: { key: e.key, kind: e.netKind }, lastNetKey: e.key });
    case 'weak':
      if (e.step === s.lastWeak) return s;
      return fill({ ...s, weak: e.step, lastWeak: e.step });
    case 'expire':
      return s.shown?.id === e.id ? fill({ ...s, shown: null }) : s;
  }
}
