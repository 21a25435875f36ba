// What the group room shows, decided from plain values: the tab's time and
// what its live region says, the status pills, the notice, each teammate's
// state, the hand-in button's look and the room's audio gain.

import { mss } from '../activities/clock';
import { GROUP_CAST_GAIN } from '../groups/constants';
import type { GroupVisitor } from '../groups/types';
import type { GroupPhase } from '../router/phase';

/** At or below this the group time turns to the warning look (s). */
export const GROUP_LAST_MINUTE_S = 60;
/** Announced when the time crosses it from above (s). */
const FIVE_MINUTES_S = 300;
/** Media identities of teachers and assistants start with this. */
export const STAFF_IDENTITY = 'staff:';

export type TabTime =
  | { kind: 'none' }
  | { kind: 'back'; n: number }
  | { kind: 'up' }
  | { kind: 'left'; time: string; warn: boolean };

/** The group tab's time: the count back wins over the group time. */
export function tabTimeOf(remainS: number | null, returnRemainS: number | null): TabTime {
  if (returnRemainS !== null) return { kind: 'back', n: returnRemainS };
  if (remainS === null) return { kind: 'none' };
  if (remainS <= 0) return { kind: 'up' };
  return { kind: 'left', time: mss(remainS), warn: remainS <= GROUP_LAST_MINUTE_S };
}

export type LiveSay = 'groupsKidTimeUp' | 'groupsLive5' | 'groupsLive1';

/**
 * What the tab's live region says when the time goes from `prev` to `next`;
 * `prev` null = just opened, which says nothing.
 */
export function liveSayOf(prev: number | null, next: number | null): LiveSay | null {
  if (prev === null || next === null || next >= prev) return null;
  if (next <= 0) return 'groupsKidTimeUp';
  if (prev > FIVE_MINUTES_S && next <= FIVE_MINUTES_S && next > GROUP_LAST_MINUTE_S) return 'groupsLive5';
  if (prev > GROUP_LAST_MINUTE_S && next <= GROUP_LAST_MINUTE_S) return 'groupsLive1';
  return null;
}

export interface VisitBand {
  open: boolean;
  assistant: boolean;
  /** The pill's words. */
  pill: 'hsVisitOpen' | 'hsVisitSilent' | 'taRole';
  /** The full sentence (tooltip and screen readers). */
  full: 'grpHsBandVisitOpen' | 'grpHsBandVisitOpenTa' | 'grpHsBandVisitSilent' | 'grpHsBandVisitSilentTa';
}

/** The visit pill: the open visitors count when there are any, else all of them. */
export function visitBandOf(visitors: readonly GroupVisitor[], assistantId: string | null | undefined): VisitBand | null {
  if (visitors.length === 0) return null;
  const opened = visitors.filter((v) => v.mode === 'OPEN');
  const counted = opened.length > 0 ? opened : visitors;
  const open = opened.length > 0;
  const assistant = !!assistantId && counted.every((v) => v.id === assistantId);
  const full = open ? (assistant ? 'grpHsBandVisitOpenTa' : 'grpHsBandVisitOpen') : assistant ? 'grpHsBandVisitSilentTa' : 'grpHsBandVisitSilent';
  return { open, assistant, pill: assistant ? 'taRole' : open ? 'hsVisitOpen' : 'hsVisitSilent', full };
}

/** The help request is up and nobody has come yet. */
export const calledPillOf = (handUp: boolean, visitors: readonly GroupVisitor[]): boolean => handUp && visitors.length === 0;

export type GroupNotice = 'offline' | 'retry' | 'host';

/** Offline covers the room; retrying = the group media is not (or not well) joined while online. */
export function groupNoticeOf(s: { offline: boolean; phase: GroupPhase | null; mediaFlaky: boolean; mediaFailed: boolean }): GroupNotice {
  if (s.offline) return 'offline';
  if (s.phase === 'retrying' || s.mediaFlaky || s.mediaFailed) return 'retry';
  return 'host';
}

export type MateState = 'away' | 'talking' | 'writing' | 'muted' | 'idle';

/** First match wins. */
export function mateStateOf(m: { away: boolean; talking: boolean; writing: boolean; present: boolean; micOn: boolean }): MateState {
  if (m.away) return 'away';
  if (m.talking) return 'talking';
  if (m.writing) return 'writing';
  if (m.present && !m.micOn) return 'muted';
  return 'idle';
}

export const MATE_SUB: Record<MateState, string | null> = {
  away: 'grpHsMateLeft',
  talking: 'grpHsMateTalking',
  writing: 'grpHsMateWriting',
  muted: null,
  idle: null,
};

export interface SubmitLook {
  key: 'grpHsResubmit' | 'grpHsSubmit' | 'grpHsSubmitLastMin';
  primary: boolean;
  /** Shown below the button once the time is up. */
  nudge: boolean;
}

export function submitLookOf(s: { submitted: boolean; remainS: number | null; hasInk: boolean }): SubmitLook {
  if (s.submitted) return { key: 'grpHsResubmit', primary: false, nudge: false };
  if (s.remainS !== null && s.remainS <= 0) return { key: 'grpHsSubmit', primary: true, nudge: true };
  if (s.remainS !== null && s.remainS <= GROUP_LAST_MINUTE_S) return { key: 'grpHsSubmitLastMin', primary: true, nudge: false };
  return { key: 'grpHsSubmit', primary: s.hasInk, nudge: false };
}

/** Teammates go quieter while a teacher speaks to all groups or a shared screen is followed; teachers never. */
export function groupGainOf(identity: string, s: { broadcasting: boolean; following: boolean }): number {
  if (identity.startsWith(STAFF_IDENTITY)) return 1;
  return s.broadcasting || s.following ? GROUP_CAST_GAIN : 1;
}

/** Members in the tiles' order: the student first, then the others as the server lists them. */
export function matesOrderOf<M extends { id: string }>(members: readonly M[], viewerId: string): M[] {
  const me = members.filter((m) => m.id === viewerId);
  return [...me, ...members.filter((m) => m.id !== viewerId)];
}
