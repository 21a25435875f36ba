import { describe, expect, it } from 'vitest';
import {
  SCHOOL_TZ,
  clock,
  elapsed,
  minutesLeft,
  sameSchoolDay,
  shortMinutes,
  viWeekday,
  waitedMinutes,
} from './time';

// Put the device far from Vietnam, so any use of local time shows up as a wrong result.
process.env.TZ = 'America/Los_Angeles';

const at = (iso: string): number => Date.parse(iso);
const MIN = 60_000;

describe('device time zone', () => {
  it('is far from the school zone in this file', () => {
    // LA is UTC-8 in January; Vietnam is UTC+7.
    expect(new Date(at('2024-01-15T12:00:00Z')).getTimezoneOffset()).toBe(480);
    expect(SCHOOL_TZ).toBe('Asia/Ho_Chi_Minh');
  });
});

describe('clock', () => {
  it.each([
    ['2024-01-15T02:05:00Z', '09:05'],
    ['2024-01-15T06:30:00Z', '13:30'],
    ['2024-01-15T16:59:59Z', '23:59'],
    ['2024-01-15T17:00:00Z', '00:00'],
    ['2024-01-15T17:00:59Z', '00:00'],
    // US summer time starts that day in the device zone; Vietnam has none.
    ['2024-03-10T10:15:00Z', '17:15'],
  ])('%s -> %s', (iso, want) => {
    expect(clock(at(iso))).toBe(want);
  });
});

describe('sameSchoolDay', () => {
  it.each([
    // Vietnam midnight is 17:00 UTC.
    ['2024-01-15T16:59:59.999Z', '2024-01-15T17:00:00.000Z', false],
    ['2024-01-15T17:00:00.000Z', '2024-01-16T16:59:59.999Z', true],
    ['2024-01-15T00:00:00.000Z', '2024-01-15T16:59:59.999Z', true],
    // Same day in the device zone and in UTC, not in Vietnam.
    ['2024-01-15T16:00:00Z', '2024-01-15T18:00:00Z', false],
    // Different days in the device zone and in UTC, same day in Vietnam.
    ['2024-01-15T23:00:00Z', '2024-01-16T09:00:00Z', true],
    ['2024-01-15T03:00:00Z', '2024-01-22T03:00:00Z', false],
  ])('%s vs %s -> %s', (a, b, want) => {
    expect(sameSchoolDay(at(a), at(b))).toBe(want);
    expect(sameSchoolDay(at(b), at(a))).toBe(want);
  });
});

describe('viWeekday', () => {
  it.each([
    ['2024-01-01T03:00:00Z', 'Thứ Hai'],
    ['2024-01-02T03:00:00Z', 'Thứ Ba'],
    ['2024-01-03T03:00:00Z', 'Thứ Tư'],
    ['2024-01-04T03:00:00Z', 'Thứ Năm'],
    ['2024-01-05T03:00:00Z', 'Thứ Sáu'],
    ['2024-01-06T03:00:00Z', 'Thứ Bảy'],
    ['2024-01-07T03:00:00Z', 'Chủ nhật'],
    // Either side of Vietnam midnight; still Sunday morning in the device zone.
    ['2024-01-07T16:59:59Z', 'Chủ nhật'],
    ['2024-01-07T17:00:00Z', 'Thứ Hai'],
  ])('%s -> %s', (iso, want) => {
    expect(viWeekday(at(iso))).toBe(want);
  });
});

describe('elapsed', () => {
  const start = at('2024-01-15T02:00:00Z');
  it.each([
    [0, '00:00'],
    [999, '00:00'],
    [59_999, '00:59'],
    [MIN, '01:00'],
    [9 * MIN + 5_000, '09:05'],
    [59 * MIN + 59_000, '59:59'],
    [59 * MIN + 59_999, '59:59'],
    [60 * MIN, '1:00:00'],
    [61 * MIN + 1_000, '1:01:01'],
    [10 * 60 * MIN + 5 * MIN + 7_000, '10:05:07'],
    [-1, '00:00'],
    [-60 * MIN, '00:00'],
  ])('start + %d ms -> %s', (ms, want) => {
    expect(elapsed(start, start + ms)).toBe(want);
  });
});

type MinuteCase = [ms: number, want: number];

describe.each<{ name: string; fn: (ms: number) => number; cases: MinuteCase[] }>([
  {
    name: 'minutesLeft (rounds up, 0 when past)',
    fn: (ms: number) => minutesLeft(1_000_000, 1_000_000 - ms),
    cases: [
      [0, 0],
      [1, 1],
      [MIN, 1],
      [MIN + 1, 2],
      [5 * MIN, 5],
      [5 * MIN + 1, 6],
      [-1, 0],
      [-3 * MIN, 0],
    ],
  },
  {
    name: 'waitedMinutes (whole minutes, never negative)',
    fn: (ms: number) => waitedMinutes(1_000_000, 1_000_000 + ms),
    cases: [
      [0, 0],
      [MIN - 1, 0],
      [MIN, 1],
      [2 * MIN - 1, 1],
      [45 * MIN + 30_000, 45],
      [-1, 0],
      [-2 * MIN, 0],
    ],
  },
])('$name', ({ fn, cases }) => {
  it.each(cases)('%d ms -> %d', (ms, want) => {
    // toBe also fails on -0, which a bare Math.ceil gives just past the end.
    expect(fn(ms)).toBe(want);
  });
});

describe('shortMinutes', () => {
  it.each([
    [0, '0m'],
    [1, '1m'],
    [43, '43m'],
    [59, '59m'],
    [60, '1h'],
    [61, '1h1m'],
    [103, '1h43m'],
    [120, '2h'],
    [600, '10h'],
    [43.9, '43m'],
    [-5, '0m'],
    [Number.NaN, '0m'],
  ])('%d -> %s', (m, want) => {
    expect(shortMinutes(m)).toBe(want);
  });
});

describe('Date and epoch ms give the same result', () => {
  const a = at('2024-01-07T16:30:00Z');
  const b = at('2024-01-07T17:45:30Z');
  it.each([
    ['clock', (x: Date | number) => clock(x)],
    ['viWeekday', (x: Date | number) => viWeekday(x)],
    ['sameSchoolDay', (x: Date | number) => sameSchoolDay(x, b)],
    ['elapsed', (x: Date | number) => elapsed(x, new Date(b))],
    ['minutesLeft', (x: Date | number) => minutesLeft(new Date(b), x)],
    ['waitedMinutes', (x: Date | number) => waitedMinutes(x, b)],
  ])('%s', (_name, fn) => {
    expect(fn(new Date(a))).toEqual(fn(a));
  });
});
