// The selection's own rules over a page: whole groups (the pieces of one
// long stroke), and the edges the core may snap a moved selection to.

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
  for (const o of page.objects.values()) if (want.has(o.id) || (o.groupId !== '' && groups.has(o.groupId))) out.push(o);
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
  const found: { r: Rect; d: number }[] = [];
  for (const o of page.objects.values()) {
    if (exclude.has(o.id)) continue;
    const r = bounds(o);
    if (!overlap(r, visible)) continue;
    const dx = r.x + r.w / 2 - near.x;
    const dy = r.y + r.h / 2 - near.y;
    found.push({ r, d: dx * dx + dy * dy });
  }
  found.sort((a, b) => a.d - b.d);
  const xs: number[] = [];
  const ys: number[] = [];
  for (const { r } of found.slice(0, Math.max(0, cap))) {
    xs.push(r.x, r.x + r.w / 2, r.x + r.w);
    ys.push(r.y, r.y + r.h / 2, r.y + r.h);
  }
  return { xs, ys };
}
