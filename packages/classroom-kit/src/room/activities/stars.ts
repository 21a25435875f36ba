// Star rules on the student's screen: who sees what, the screen reader's
// batched announcement of gifts, the giver's call and the flights.

import { STAR_FLIGHTS_MAX, STAR_HS_BATCH_MS } from './constants';
import type { StarEntryView, StarReason, StarsView } from './types';

export const STAR_REASONS: readonly StarReason[] = ['SPOKE_WELL', 'DID_WELL', 'HELPED_PEER', 'IMPROVED', 'QUIZ_FULL'];

export const STAR_REASON_KEY: Record<StarReason, string> = {
  SPOKE_WELL: 'starReasonSpokeWell',
  DID_WELL: 'starReasonDidWell',
  HELPED_PEER: 'starReasonHelpedPeer',
  IMPROVED: 'starReasonImproved',
  QUIZ_FULL: 'starReasonQuizFull',
};

export const isStarReason = (r: unknown): r is StarReason => typeof r === 'string' && (STAR_REASONS as readonly string[]).includes(r);

/** The own pill shows. */
export const starShowMine = (s: StarsView | null | undefined): boolean => !!s && s.myCount > 0 && s.visibility !== 'OFF';
/** Others' stars show on tiles and the pick card. */
export const starOnBand = (s: StarsView | null | undefined): boolean => s?.visibility === 'ALL';

export function starCountOf(s: StarsView | null | undefined, accountId: string): number {
  return s?.counts.find((c) => c.accountId === accountId)?.count ?? 0;
}

export interface StarToast {
  n: number;
  reasons: StarReason[];
  ids: string[];
  untilMs: number;
}

/** One own star event into the live batch (or a new one). */
export function starToastStep(prev: StarToast | null, e: { starId: string; delta: number; reason: StarReason }, nowMs: number): StarToast | null {
  const live = prev && nowMs < prev.untilMs ? prev : null;
  if (e.delta > 0) {
    if (live?.ids.includes(e.starId)) return live;
    if (!live) return { n: 1, reasons: [e.reason], ids: [e.starId], untilMs: nowMs + STAR_HS_BATCH_MS };
    const reasons = live.reasons.includes(e.reason) ? live.reasons : [...live.reasons, e.reason];
    return { n: live.n + 1, reasons, ids: [...live.ids, e.starId], untilMs: nowMs + STAR_HS_BATCH_MS };
  }
  if (e.delta < 0 && live?.ids.includes(e.starId)) {
    const n = live.n - 1;
    return n <= 0 ? null : { ...live, n, ids: live.ids.filter((id) => id !== e.starId) };
  }
  return live;
}

export interface StaffCall {
  id: string;
  call: string;
  lead: boolean;
}

/** Who gave every star of the batch, when one person did; else the lead teacher of a class without assistant; else nobody. */
export function starGiverId(ids: readonly string[], recent: readonly StarEntryView[], staff: readonly StaffCall[]): string | null {
  const by = new Set<string>();
  let all = ids.length > 0;
  for (const id of ids) {
    const e = recent.find((r) => r.id === id);
    if (!e) all = false;
    else by.add(e.givenBy);
  }
  if (all && by.size === 1) {
    const who = [...by][0]!;
    if (staff.some((s) => s.id === who)) return who;
  }
  const hasAssistant = staff.some((s) => !s.lead);
  if (hasAssistant) return null;
  return staff.find((s) => s.lead)?.id ?? null;
}

export function starGiverWho(ids: readonly string[], recent: readonly StarEntryView[], staff: readonly StaffCall[]): string | null {
  const id = starGiverId(ids, recent, staff);
  return staff.find((s) => s.id === id)?.call ?? null;
}

/** Stars that fly between two reads: per student min(rise, 2); the first read only sets the baseline. */
export function starFlights(prev: StarsView | null | undefined, next: StarsView | null | undefined, viewerId: string): { accountId: string; n: number }[] {
  if (!prev || !next) return [];
  const before = new Map(prev.counts.map((c) => [c.accountId, c.count]));
  before.set(viewerId, prev.myCount);
  const after = new Map(next.counts.map((c) => [c.accountId, c.count]));
  after.set(viewerId, next.myCount);
  const out: { accountId: string; n: number }[] = [];
  for (const [id, count] of after) {
    const rise = count - (before.get(id) ?? 0);
    if (rise > 0) out.push({ accountId: id, n: Math.min(rise, STAR_FLIGHTS_MAX) });
  }
  return out;
}

/** The star count a camera tile shows, or null: others only when stars show to all; the student's own when their pill shows. */
export function tileStarsOf(s: StarsView | null | undefined, accountId: string, viewerId: string): number | null {
  if (accountId === viewerId) return starShowMine(s) ? s!.myCount : null;
  if (!starOnBand(s)) return null;
  const n = starCountOf(s, accountId);
  return n > 0 ? n : null;
}
