// School time. Classes run on Vietnam time, so everything shown to a student
// is computed in that zone, never in the device's (laptops abroad, wrong
// device settings).

import { onFirstUse } from './on-first-use';

export const SCHOOL_TZ = 'Asia/Ho_Chi_Minh';

export type TimeLike = Date | number;

const MINUTE_MS = 60_000;

const toMs = (t: TimeLike): number => (t instanceof Date ? t.getTime() : t);

const pad2 = (n: number): string => String(n).padStart(2, '0');

// Formatters are costly to build: each is made on its first use and kept for
// every clock tick after.
const clockFmt = onFirstUse(
  () => new Intl.DateTimeFormat('en-GB', { timeZone: SCHOOL_TZ, hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }),
);

const dayFmt = onFirstUse(
  () => new Intl.DateTimeFormat('en-CA', { timeZone: SCHOOL_TZ, year: 'numeric', month: '2-digit', day: '2-digit' }),
);

const weekdayFmt = onFirstUse(() => new Intl.DateTimeFormat('vi-VN', { timeZone: SCHOOL_TZ, weekday: 'long' }));

function part(parts: Intl.DateTimeFormatPart[], type: Intl.DateTimeFormatPartTypes): string {
  return parts.find((p) => p.type === type)?.value ?? '';
}

/** "HH:MM", 24-hour, school time. */
export function clock(t: TimeLike): string {
  const parts = clockFmt().formatToParts(toMs(t));
  return `${part(parts, 'hour')}:${part(parts, 'minute')}`;
}

/** The calendar day in school time, year-month-day. */
export function dayKey(t: TimeLike): string {
  const parts = dayFmt().formatToParts(toMs(t));
  return `${part(parts, 'year')}-${part(parts, 'month')}-${part(parts, 'day')}`;
}

/** Whether both times fall on the same calendar day in school time. */
export function sameSchoolDay(a: TimeLike, b: TimeLike): boolean {
  return dayKey(a) === dayKey(b);
}

/** "Thứ Hai" … "Thứ Bảy", "Chủ nhật". */
export function viWeekday(t: TimeLike): string {
  // ICU versions disagree on casing ("thứ hai", "Thứ Hai", "Chủ Nhật"),
  // so rebuild it: capital first letter, and the ordinal after "Thứ".
  const words = weekdayFmt().format(toMs(t)).toLocaleLowerCase('vi').split(/\s+/);
  return words
    .map((w, i) => (i === 0 || words[0] === 'thứ' ? capitalise(w) : w))
    .join(' ');
}

function capitalise(w: string): string {
  return w.charAt(0).toLocaleUpperCase('vi') + w.slice(1);
}

/** Time since start: "MM:SS", "H:MM:SS" from one hour on, "00:00" before start. */
export function elapsed(start: TimeLike, now: TimeLike): string {
  const total = Math.max(0, Math.floor((toMs(now) - toMs(start)) / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  return h > 0 ? `${h}:${pad2(m)}:${pad2(s)}` : `${pad2(m)}:${pad2(s)}`;
}

/** Minutes until end, rounded up (any part of a minute still counts); 0 once past. */
export function minutesLeft(end: TimeLike, now: TimeLike): number {
  return Math.max(0, Math.ceil((toMs(end) - toMs(now)) / MINUTE_MS));
}

/** Whole minutes waited since a request; 0 if the clocks disagree and it is "in the future". */
export function waitedMinutes(since: TimeLike, now: TimeLike): number {
  return Math.max(0, Math.floor((toMs(now) - toMs(since)) / MINUTE_MS));
}

/** "1h43m", "2h", "43m". Fractions are dropped; 0, negatives and non-numbers give "0m". */
export function shortMinutes(m: number): string {
  const total = Number.isFinite(m) && m > 0 ? Math.floor(m) : 0;
  const h = Math.floor(total / 60);
  const r = total % 60;
  if (h === 0) return `${r}m`;
  return r === 0 ? `${h}h` : `${h}h${r}m`;
}
