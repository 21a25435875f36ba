// The entry button of a lesson card and the state a card shows.

import type { EntryState, LessonFieldsFragment } from '../api';
import { clock } from '@moravine/classroom-kit/logic/time';

/** A lesson's room opens this long before it starts unless the server says when. */
export const OPEN_BEFORE_MS = 15 * 60_000;
/** The card clock's tick: a locked button opens by itself on it. */
export const CLOCK_TICK_MS = 60_000;
/** At most this many minutes left, the button counts down instead of naming the time. */
const COUNTDOWN_FROM_MIN = 60;

export type ShownState = 'ONGOING' | 'UPCOMING' | 'DONE';

export type EntryButton =
  | { kind: 'open' }
  | { kind: 'locked'; opensAt: number; time: string; minutes: number }
  | { kind: 'none' };

export interface EntryInfo {
  state: EntryState;
  opensAt: string | null;
  sessionId: string | null;
}

export function entryButton(entry: EntryInfo, startsAt: string, now: number): EntryButton {
  switch (entry.state) {
    case 'ENDED':
    case 'NO_LESSON_TODAY':
      return { kind: 'none' };
    case 'OPEN':
    case 'ROOM_LOCKED':
    case 'REMOVED':
      // The locked and removed screens behind the check explain the rest.
      return { kind: 'open' };
    default: {
      const given = entry.opensAt ? Date.parse(entry.opensAt) : NaN;
      const opensAt = Number.isFinite(given) ? given : Date.parse(startsAt) - OPEN_BEFORE_MS;
      if (!Number.isFinite(opensAt) || now >= opensAt) return { kind: 'open' };
      const minutes = Math.max(1, Math.ceil((opensAt - now) / 60_000));
      return { kind: 'locked', opensAt, time: clock(opensAt), minutes };
    }
  }
}

export interface EntryLabel {
  key: 's18.enter' | 's18.entering' | 's18.minutesLeft' | 's18.opensAt';
  values?: Record<string, string | number>;
  disabled: boolean;
}

/** The button's text key; none for `none`. */
export function entryLabel(button: EntryButton, entering: boolean): EntryLabel | null {
  if (button.kind === 'none') return null;
  if (button.kind === 'open') return { key: entering ? 's18.entering' : 's18.enter', disabled: false };
  return button.minutes <= COUNTDOWN_FROM_MIN
    ? { key: 's18.minutesLeft', values: { n: button.minutes }, disabled: true }
    : { key: 's18.opensAt', values: { time: button.time }, disabled: true };
}

/** By the clock alone. */
export function statusAt(startsAt: string, endsAt: string, now: number): ShownState {
  if (now < Date.parse(startsAt)) return 'UPCOMING';
  if (now < Date.parse(endsAt)) return 'ONGOING';
  return 'DONE';
}

type Live = Pick<LessonFieldsFragment, 'startsAt' | 'endsAt'> & { entry: Pick<EntryInfo, 'state'> };

/** What the card shows: ended by the teacher is over; a room still open past its end is in progress. */
export function lessonLive(lesson: Live, now: number): ShownState {
  if (lesson.entry.state === 'ENDED') return 'DONE';
  const byClock = statusAt(lesson.startsAt, lesson.endsAt, now);
  return byClock === 'DONE' && lesson.entry.state === 'OPEN' ? 'ONGOING' : byClock;
}

export type Pill = 'live' | 'soon' | 'done' | 'cancelled';

/** The state pill; a channel lesson that ended without ever having a session did not take place. */
export function pillOf(lesson: Live & Pick<LessonFieldsFragment, 'source'> & { entry: EntryInfo }, shown: ShownState): Pill {
  if (lesson.source === 'CHANNEL' && lesson.entry.state === 'ENDED' && !lesson.entry.sessionId) return 'cancelled';
  return shown === 'ONGOING' ? 'live' : shown === 'UPCOMING' ? 'soon' : 'done';
}

/** The key a card is marked as entering by. */
export function enterKey(lesson: Pick<LessonFieldsFragment, 'channelSessionId' | 'subjectId'>): string {
  return lesson.channelSessionId ?? lesson.subjectId;
}

/**
 * Which card of the day's list (in its shown order) gets the one primary
 * button: the first lesson not over whose button can be pressed, else the
 * first not over with a button at all; -1 when no card has one. Every other
 * entry button is secondary.
 */
export function leadCard(cards: ReadonlyArray<{ shown: ShownState; button: EntryButton }>): number {
  const open = cards.findIndex((c) => c.shown !== 'DONE' && c.button.kind === 'open');
  return open >= 0 ? open : cards.findIndex((c) => c.shown !== 'DONE' && c.button.kind !== 'none');
}
