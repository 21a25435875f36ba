// Where the subject-link route sends the student once the room entry is read.
// Pure; the screen reads the entry and follows the answer.

import { clock } from '@moravine/classroom-kit/logic/time';
import type { EntryState } from '../api';
import { DEEP_LINK_TEXTS } from '../lib/deep-link';
import { isRoomForbidden } from '../lib/errors';
import { HOME_PATH } from './route-gates';
import { clipTitle } from '@moravine/classroom-kit/logic/clip-text';

export interface LinkEntry {
  state: EntryState;
  subjectId: string;
  subjectName: string;
  className: string;
  opensAt: string | null;
}

export interface LinkOutcome {
  to: string;
  notice: string | null;
}

const fill = (text: string, values: Record<string, string>) =>
  text.replace(/\{\{(\w+)\}\}/g, (_, k: string) => values[k] ?? '');

/** "Toán · 3A", or the subject alone when the class has no name. */
export function subjectLine(e: Pick<LinkEntry, 'subjectName' | 'className'>): string {
  const subject = clipTitle(e.subjectName);
  const cls = clipTitle(e.className);
  return cls ? `${subject} · ${cls}` : subject;
}

function openingClock(opensAt: string | null): string {
  const at = opensAt ? Date.parse(opensAt) : NaN;
  return Number.isFinite(at) ? clock(at) : '';
}

/** The banner of an entry that does not lead into the room. */
export function entryNotice(e: LinkEntry): string {
  const subject = subjectLine(e);
  if (e.state === 'NOT_YET') return fill(DEEP_LINK_TEXTS.notYet, { subject, time: openingClock(e.opensAt) });
  if (e.state === 'ENDED') return fill(DEEP_LINK_TEXTS.ended, { subject });
  return fill(DEEP_LINK_TEXTS.noSession, { subject });
}

const INTO_ROOM: ReadonlySet<EntryState> = new Set<EntryState>(['OPEN', 'ROOM_LOCKED', 'REMOVED']);

/** A failed read, an answer without an entry, or an entry in any state. */
export function linkOutcome(read: { error: unknown } | { entry: LinkEntry | null }): LinkOutcome {
  if ('error' in read) return { to: HOME_PATH, notice: isRoomForbidden(read.error) ? DEEP_LINK_TEXTS.notInClass : null };
  const e = read.entry;
  if (!e) return { to: HOME_PATH, notice: DEEP_LINK_TEXTS.noSuchClass };
  // Locked and removed are met on the device check, which knows what to show.
  if (INTO_ROOM.has(e.state)) return { to: `/lop/${encodeURIComponent(e.subjectId)}/kiem-tra`, notice: null };
  return { to: HOME_PATH, notice: entryNotice(e) };
}

/** The other-school banner, with the school the application is signed in to. */
export function otherSchoolNotice(schoolName: string): string {
  return fill(DEEP_LINK_TEXTS.otherSchool, { school: clipTitle(schoolName) });
}
