// The selection's own rules over a page: whole groups (the pieces of one
// long stroke), and the edges the core may snap a moved selection to.

import { keptBoxes, slotsNear } from '../model/boxes';
import { bounds, overlap, type Rect } from '../model/geometry';
import type { BObject, PageState } from '../model/types';
import { byZ } from '../model/zkey';

/** The ids asked for and every object sharing a non-empty group with one of them, in z order. */
export function expandGroups(page: PageState, ids: readonly string[]): string[] {
  const want = new Set(ids);
  const groups = new Set<string>();
  for (const id of ids) {
    const g = page.objects.get(id)?.groupId;
    if (g) groups.add(g);
  }
  const out: BObject[] = [];
  if (groups.size === 0) {
    // No long stroke among them: the page need not be read.
    for (const id of want) {
      const o = page.objects.get(id);
      if (o) out.push(o);
    }
  } else for (const o of page.objects.values()) if (want.has(o.id) || (o.groupId !== '' && groups.has(o.groupId))) out.push(o);
  return out.sort(byZ).map((o) => o.id);
}

export interface SnapTargets {
  xs: number[];
  ys: number[];
}

/**
 * Left, centre and right (x) and top, centre and bottom (y) of the visible
 * objects not excluded that lie nearest to `near`, at most `cap` of them.
 */
export function snapTargets(page: PageState, exclude: ReadonlySet<string>, visible: Rect, near: { x: number; y: number }, cap = 200): SnapTargets {
  // The kept boxes rank the candidates; only the nearest are measured exactly.
  const k = keptBoxes(page);
  const slots: number[] = [];
  const n = slotsNear(k, visible.x, visible.y, visible.x + visible.w, visible.y + visible.h, slots);
  const cand: BObject[] = [];
  const ds: number[] = [];
  const box = k.box;
  for (let i = 0; i < n; i++) {
    const s = slots[i]!;
    const o = k.of[s];
    if (!o || exclude.has(o.id)) continue;
    const dx = (box[s * 4]! + box[s * 4 + 2]!) / 2 - near.x;
    const dy = (box[s * 4 + 1]! + box[s * 4 + 3]!) / 2 - near.y;
    cand.push(o);
    ds.push(dx * dx + dy * dy);
  }
  // Twice the cap by distance, chosen in linear time, then ordered: room for
  // the few a kept box takes that the exact bounds leave out of view.
  const limit = kthSmallest(ds, Math.min(ds.length, Math.max(0, cap) * 2) - 1);
  const found: { o: BObject; d: number }[] = [];
  for (let i = 0; i < cand.length; i++) if (ds[i]! <= limit) found.push({ o: cand[i]!, d: ds[i]! });
  found.sort((a, b) => a.d - b.d);
  const xs: number[] = [];
  const ys: number[] = [];
  let taken = 0;
  for (const { o } of found) {
    if (taken >= cap) break;
    const r = bounds(o);
    if (!overlap(r, visible)) continue;
    taken++;
    xs.push(r.x, r.x + r.w / 2, r.x + r.w);
    ys.push(r.y, r.y + r.h / 2, r.y + r.h);
  }
  return { xs, ys };
}

/** The k-th smallest value (0-based) by quickselect; Infinity past the end, -Infinity before it. */
function kthSmallest(values: readonly number[], k: number): number {
  if (k < 0) return -Infinity;
  if (k >= values.length - 1) return Infinity;
  const a = Float64Array.from(values);
  let lo = 0;
  let hi = a.length - 1;
  while (lo < hi) {
    const pivot = a[(lo + hi) >> 1]!;
    let i = lo;
    let j = hi;
    while (i <= j) {
      while (a[i]! < pivot) i++;
      while (a[j]! > pivot) j--;
      if (i <= j) {
        const t = a[i]!;
        a[i] = a[j]!;
        a[j] = t;
        i++;
        j--;
      }
    }
    if (k <= j) hi = j;
    else if (k >= i) lo = i;
    else return a[k]!;
  }
  return a[k]!;
}
