// Questions the screens ask of the pages: ink and formulas on a page,
// whether the board holds anything, the newest assigned page ahead.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import type { PageState } from '../model/types';
import { strip, type Slots } from './pages';

/** Strokes count once however many pieces they were cut into; formula boxes do not count. */
export function inkCountOf(p: PageState | null): number {
  if (!p) return 0;
  const keys = new Set<string>();
  for (const o of p.objects.values()) {
    if (o.type === ObjectType.TEXT && o.props.runs?.some((r) => r.math !== undefined)) continue;
    keys.add(o.groupId || o.id);
  }
  return keys.size;
}

export function mathOf(p: PageState | null): { latex: string; text: string }[] {
  const out: { latex: string; text: string }[] = [];
  for (const o of p?.objects.values() ?? []) {
    for (const r of o.props.runs ?? []) if (r.math !== undefined) out.push({ latex: r.math, text: r.text });
  }
  return out;
}

export function hasContentIn(slots: Slots): boolean {
  const live = strip(slots);
  if (live.length > 1 || live.some((p) => p.assigned)) return true;
  return live.some((p) => (slots.get(p.id)?.page?.objects.size ?? 0) > 0);
}

/** Any loaded live page with an object (a group's submit button). */
export function hasInkIn(slots: Slots): boolean {
  for (const s of slots.values()) if (!s.info.deleted && (s.page?.objects.size ?? 0) > 0) return true;
  return false;
}

export function assignedAhead(slots: Slots, viewPageId: string): string | null {
  const live = strip(slots);
  const at = live.findIndex((p) => p.id === viewPageId);
  let best: string | null = null;
  live.forEach((p, i) => {
    if (p.assigned && i > at) best = p.id;
  });
  return best;
}
