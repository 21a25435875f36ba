// Z-keys for objects moved to the front or the back of a page, or pasted
// above everything, as a batch that keeps the objects' relative order.

import { nextZKey, type PageState } from '../model';

/** n increasing keys above everything on the page. */
export function keysAbove(page: PageState | null | undefined, n: number, now?: number): string[] {
  const keys: string[] = [];
  let prev: string | undefined;
  for (let i = 0; i < n; i++) {
    let k = nextZKey(page, now);
    // Same millisecond past a counter wrap, or a page whose top key wins.
    if (prev !== undefined && k <= prev) k = prev + '1';
    keys.push(k);
    prev = k;
  }
  return keys;
}

function base36Width(n: number): number {
  let w = 1;
  for (let span = 36; span < n + 1; span *= 36) w++;
  return Math.max(2, w);
}

/**
 * n increasing keys below everything on the page: a prefix that sorts
 * before the smallest key, then 1…n in base 36 at a fixed width.
 */
export function keysBelow(page: PageState | null | undefined, n: number, now?: number): string[] {
  if (!page || page.objects.size === 0) return keysAbove(page, n, now);
  let min: string | undefined;
  for (const o of page.objects.values()) if (min === undefined || o.zKey < min) min = o.zKey;
  const lowest = min ?? '';
  // The prefix is the smallest key up to its first character above "0", with
  // "0" in that character's place: usually its leading zeros and one more.
  let i = 0;
  while (i < lowest.length && lowest[i]! <= '0') i++;
  const width = base36Width(n);
  if (i === lowest.length) {
    // Nothing above "0" (all zeros, or empty): only the key's own shorter
    // prefixes sort before it. Use them when there are enough; otherwise no
    // key can go below it, and the keys go just above it instead.
    const room = lowest.length - 1;
    if (n <= room) return Array.from({ length: n }, (_, j) => lowest.slice(0, room - n + 1 + j));
    return Array.from({ length: n }, (_, j) => lowest + '0' + (j + 1).toString(36).padStart(width, '0'));
  }
  const prefix = lowest.slice(0, i) + '0';
  return Array.from({ length: n }, (_, j) => prefix + (j + 1).toString(36).padStart(width, '0'));
}
