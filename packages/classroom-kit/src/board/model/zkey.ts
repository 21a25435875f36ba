// Z-order keys: objects are drawn from the lowest key to the highest, keys
// compared by UTF-16 code units (never locale-aware), ties by id.

import type { BObject, PageState } from './types';

const COUNTER_SPAN = 36 * 36;
// Shared by every board of the process: keys of one millisecond differ by it.
let counter = 0;

/** Ordinal comparison of z-keys, then of ids. */
export function byZ(a: BObject, b: BObject): number {
  if (a.zKey !== b.zKey) return a.zKey < b.zKey ? -1 : 1;
  if (a.id !== b.id) return a.id < b.id ? -1 : 1;
  return 0;
}

/** The page's objects, bottom first. */
export function ordered(page: PageState): BObject[] {
  return [...page.objects.values()].sort(byZ);
}

/**
 * A key above every object of the page: the time in base 36 (9 digits)
 * and a process-wide counter (2 digits); when an object's key is not below
 * it, that key with "z" appended. The key only grows, so one pass suffices.
 */
export function nextZKey(page: PageState | null | undefined, now: number = Date.now()): string {
  counter = (counter + 1) % COUNTER_SPAN;
  const ms = Number.isFinite(now) && now > 0 ? Math.floor(now) : 0;
  let key = ms.toString(36).padStart(9, '0') + counter.toString(36).padStart(2, '0');
  if (page) {
    for (const o of page.objects.values()) if (o.zKey >= key) key = o.zKey + 'z';
  }
  return key;
}
