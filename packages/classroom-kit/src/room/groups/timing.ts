// Countdowns of the group activity. Group time floors (never shows more time
// than is left); the invitation ceils like the activity clock (shows 10 at the
// start, 0 only when it is due). The device clock is never compared with server times.

import { GROUP_INVITE_S } from './constants';
import type { MyGroupView } from './types';

function ms(iso: string | null | undefined): number | null {
  if (!iso) return null;
  const v = Date.parse(iso);
  return Number.isFinite(v) ? v : null;
}

/** Whole seconds left until `endsAt`; null when a time is missing or unparsable. */
export function groupRemainS(endsAt: string | null | undefined, serverNow: string | null | undefined, elapsedMs: number): number | null {
  const end = ms(endsAt);
  const now = ms(serverNow);
  if (end === null || now === null) return null;
  return Math.max(0, Math.floor((end - now - Math.max(0, elapsedMs)) / 1000));
}

/** Seconds left on the invitation card; 10 s from the read without an invitation time. */
export function inviteRemainS(invitedAt: string | null | undefined, serverNow: string | null | undefined, elapsedMs: number): number {
  const inv = ms(invitedAt);
  const now = ms(serverNow);
  const since = inv !== null && now !== null ? Math.max(0, now - inv) : 0;
  return Math.max(0, Math.ceil((GROUP_INVITE_S * 1000 - since - Math.max(0, elapsedMs)) / 1000));
}

/** When the group began: end minus the planned minutes, not after the read; else the read's time. */
export function groupSinceOf(my: Pick<MyGroupView, 'endsAt' | 'durationMinutes' | 'serverNow'>): number | null {
  const now = ms(my.serverNow);
  const end = ms(my.endsAt);
  if (end !== null && my.durationMinutes !== null && my.durationMinutes !== undefined) {
    const start = end - my.durationMinutes * 60_000;
    return now === null ? start : Math.min(start, now);
  }
  return now;
}
