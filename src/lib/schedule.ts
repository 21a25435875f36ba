// School time, day texts and the order of the day's lessons. The clock
// helpers live in the kit (the room screens use them too); this module is
// the app's one door to them.

import type { LessonFieldsFragment } from '../api';
import { vi } from '../i18n/vi';
import { SCHOOL_TZ, clock, dayKey, type TimeLike } from '@moravine/classroom-kit/logic/time';
import { clipTitle } from '@moravine/classroom-kit/logic/clip-text';
import { lessonLive, type ShownState } from './entry';
import { onFirstUse } from '@moravine/classroom-kit/logic/on-first-use';

export { SCHOOL_TZ, clock, sameSchoolDay, viWeekday, elapsed, minutesLeft, waitedMinutes, shortMinutes } from '@moravine/classroom-kit/logic/time';
export type { TimeLike } from '@moravine/classroom-kit/logic/time';

const EN_WEEKDAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'] as const;
const DAY_MS = 86_400_000;

interface CalendarDay {
  /** Days since 1970-01-01, read as a plain date. */
  serial: number;
  weekday: number;
  day: number;
  month: number;
}

/** A year-month-day date as a calendar day; never shifted by a time zone. */
function calendarDay(date: string): CalendarDay | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date.trim());
  if (!m) return null;
  const ms = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  if (!Number.isFinite(ms)) return null;
  const d = new Date(ms);
  return { serial: Math.round(ms / DAY_MS), weekday: d.getUTCDay(), day: d.getUTCDate(), month: d.getUTCMonth() + 1 };
}

/** The weekday ("Thứ Hai", "Chủ nhật") and day/month without leading zeros ("28/9"). */
export function dayParts(date: string): { weekday: string; date: string } {
  const c = calendarDay(date);
  if (!c) return { weekday: '', date: date };
  return { weekday: vi.dow[c.weekday]!, date: `${c.day}/${c.month}` };
}

/** As `dayParts`, with the weekday written for the middle of a sentence ("thứ Hai"). */
export function todayWords(date: string): { weekday: string; date: string } {
  const p = dayParts(date);
  return { ...p, weekday: p.weekday.replace(/^Thứ /, 'thứ ') };
}

/** "Thứ Hai 28/9", or in English "Mon 28/9". */
export function weekdayDm(date: string, language: 'VI' | 'EN'): string {
  const c = calendarDay(date);
  if (!c) return date;
  const weekday = language === 'EN' ? EN_WEEKDAYS[c.weekday]! : vi.dow[c.weekday]!;
  return `${weekday} ${c.day}/${c.month}`;
}

/** Today's date in the school's time zone, year-month-day. */
export function schoolToday(now: TimeLike): string {
  return dayKey(now);
}

type Named = Pick<LessonFieldsFragment, 'title' | 'subjectName'>;

/** The channel session's title when it has one, else the subject. */
export function lessonName(lesson: Named): string {
  const title = lesson.title?.trim() ?? '';
  return title !== '' ? title : lesson.subjectName;
}

const fill = (text: string, values: Record<string, string>) =>
  text.replace(/\{\{(\w+)\}\}/g, (_, k: string) => values[k] ?? '');

/** The next lesson in one line: "ngày mai (Thứ Ba 10/3) lúc 08:00 — Toán · 3A". */
export function nextText(
  lesson: Named & Pick<LessonFieldsFragment, 'date' | 'startsAt' | 'className'>,
  today: string,
): string {
  const when = weekdayDm(lesson.date, 'VI');
  const a = calendarDay(lesson.date);
  const b = calendarDay(today);
  const ahead = a && b ? a.serial - b.serial : null;
  const t = vi.s18;
  const said = ahead === 1 ? fill(t.tomorrow, { when }) : ahead === 2 ? fill(t.dayAfter, { when }) : when;
  return fill(t.nextAt, { when: said, time: clock(Date.parse(lesson.startsAt)), lesson: clipTitle(lessonName(lesson)), cls: clipTitle(lesson.className) });
}

const RANK: Record<ShownState, number> = { ONGOING: 0, UPCOMING: 1, DONE: 2 };
// Vietnamese letters, and numbers by value so that 3A comes before 10A.
const collator = onFirstUse(() => new Intl.Collator('vi', { numeric: true, sensitivity: 'base' }));

type Orderable = Parameters<typeof lessonLive>[0] & Pick<LessonFieldsFragment, 'className' | 'subjectName'>;

/** In progress, then coming, then over; each by start instant, then class, then subject. */
export function orderLessons<L extends Orderable>(
  lessons: readonly L[],
  now: number,
  shown: (lesson: L, now: number) => ShownState = lessonLive,
): L[] {
  const keyed = lessons.map((l) => ({ l, rank: RANK[shown(l, now)], at: Date.parse(l.startsAt) }));
  keyed.sort(
    (x, y) =>
      x.rank - y.rank ||
      (x.at || 0) - (y.at || 0) ||
      collator().compare(x.l.className, y.l.className) ||
      collator().compare(x.l.subjectName, y.l.subjectName),
  );
  return keyed.map((k) => k.l);
}
