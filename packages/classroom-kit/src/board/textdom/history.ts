// Undo history of each text box, kept while the box is closed and opened
// again, for the last few boxes. Typing within a short while merges into
// one step, so undo takes back a word rather than a letter.

import type { BRun } from '../model/types';

export const TYPE_MERGE_MS = 800;
export const HISTORY_MAX = 100;
export const HISTORY_KEEP = 24;

export interface TextSnap {
  runs: BRun[];
  sel: [number, number];
}

export interface TextHistory {
  snaps: TextSnap[];
  index: number;
  /** The top step is typing (a later keystroke may merge into it). */
  typing: boolean;
  at: number;
}

const kept = new Map<string, TextHistory>();

/** The box's history, made with its first snapshot when new; the newest used last. */
export function textHistory(key: string, first: TextSnap): TextHistory {
  let h = kept.get(key);
  if (h) kept.delete(key);
  else h = { snaps: [first], index: 0, typing: false, at: -Infinity };
  kept.set(key, h);
  while (kept.size > HISTORY_KEEP) kept.delete(kept.keys().next().value!);
  return h;
}

/** A new step; typing merges with the previous typing step (never with the first). */
export function recordText(h: TextHistory, snap: TextSnap, typing: boolean, now: number): void {
  if (typing && h.typing && h.index > 0 && h.index === h.snaps.length - 1 && now - h.at < TYPE_MERGE_MS) {
    h.snaps[h.index] = snap;
  } else {
    h.snaps.length = h.index + 1;
    h.snaps.push(snap);
    if (h.snaps.length > HISTORY_MAX) h.snaps.shift();
    h.index = h.snaps.length - 1;
  }
  h.typing = typing;
  h.at = now;
}

/** One step back (-1) or forward (1): the snapshot to restore, or null at the end. */
export function stepText(h: TextHistory, dir: -1 | 1): TextSnap | null {
  const i = h.index + dir;
  if (i < 0 || i >= h.snaps.length) return null;
  h.index = i;
  h.typing = false;
  return h.snaps[i]!;
}

export function dropTextHistory(key: string): void {
  kept.delete(key);
}
