// The day's lessons as the clock moves: a channel's lessons, a lesson across
// midnight, a day without lessons, a student in no class, and how seed
// lessons are laid out from the reset.

import { describe, expect, it } from 'vitest';
import { END_SESSION, MY_CARD_SUMMARY, MY_DAY } from '../../../src/api';
import type { SchoolServer } from '../server';
import { control } from '../testing/harness';
import { useTestServer } from '../testing/use-server';
import { lessonStart, type Seed } from '../world';
import { gql, ok } from './testing';

let server: SchoolServer;
useTestServer((s) => (server = s));

/** An instant given on the school's clock (UTC+7). */
const school = (date: string, time: string) => Date.parse(`${date}T${time}:00+07:00`);
const NOON = school('2026-12-18', '12:00');

const day = async (token: string) => (await ok(server, MY_DAY, {}, { token })).myDay;
const brief = (l: Awaited<ReturnType<typeof day>>['lessons'][number]) => ({
  title: l.title,
  source: l.source,
  channelName: l.channelName,
  channelSessionId: l.channelSessionId,
  date: l.date,
  start: l.startTime,
  status: l.status,
  entry: l.entry.state,
  sessionId: l.entry.sessionId,
});

describe('my day of class 4B', () => {
  it('shows a channel lesson in progress, one that never took place, and the evening lesson', async () => {
    await control(server, 'reset', { now: NOON });
    const d = await day('seed.huy');
    expect(d).toMatchObject({ date: '2026-12-18', enrolled: true, next: null });
    expect(d.lessons.map(brief)).toEqual([
      {
        title: 'Giải toán vui',
        source: 'CHANNEL',
        channelName: null,
        channelSessionId: 'kenh-toan-4b-vui',
        date: '2026-12-18',
        start: '10:20',
        status: 'DONE',
        entry: 'ENDED',
        sessionId: null,
      },
      {
        title: 'Ôn tập phân số',
        source: 'CHANNEL',
        channelName: 'Học viện Sao Mai',
        channelSessionId: 'ses-toan-4b-on',
        date: '2026-12-18',
        start: '11:55',
        status: 'ONGOING',
        entry: 'OPEN',
        sessionId: 'ses-toan-4b-on',
      },
      {
        title: 'Ngắm sao đêm',
        source: 'SCHOOL',
        channelName: null,
        channelSessionId: null,
        date: '2026-12-18',
        start: '23:30',
        status: 'UPCOMING',
        entry: 'NOT_YET',
        sessionId: null,
      },
    ]);
    expect(d.lessons[2]!.entry.opensAt).toBe(new Date(school('2026-12-18', '23:15')).toISOString());
  });

  it('keeps the lesson across midnight on the new day while it runs, and drops it after', async () => {
    await control(server, 'reset', { now: NOON });
    // The channel's lesson ends today; only the evening lesson is left running.
    await ok(server, END_SESSION, { sessionId: 'ses-toan-4b-on' }, { token: 'seed.gv-lan' });
    await control(server, 'clock', { now: school('2026-12-19', '00:10') });
    const night = await day('seed.huy');
    expect(night.date).toBe('2026-12-19');
    expect(night.lessons.map((l) => [l.title, l.date, l.status])).toEqual([['Ngắm sao đêm', '2026-12-18', 'ONGOING']]);
    await control(server, 'clock', { now: school('2026-12-19', '00:31') });
    expect((await day('seed.huy')).lessons).toEqual([]);
  });
});

describe('days without lessons', () => {
  it.each([
    ['enrolled, with the next lesson in two days', 'seed.khoa', true, 'Hát: Em yêu trường em'],
    ['in no class', 'seed.mm-hoa', false, null],
  ])('a student %s', async (_what, token, enrolled, next) => {
    await control(server, 'reset', { now: NOON });
    const d = await day(token);
    expect({ enrolled: d.enrolled, lessons: d.lessons, next: d.next?.title ?? null }).toEqual({ enrolled, lessons: [], next });
    if (next) expect(d.next?.date).toBe('2026-12-20');
  });
});

describe('the demo lessons near the end of the day', () => {
  it.each([
    ['at noon, in four hours', '12:00', '16:00'],
    ['late in the evening, moved up to end before midnight', '22:30', '23:20'],
    ['a minute before midnight, at the last moment of the day', '23:59', '23:59'],
  ])('the lesson later today starts %s', async (_what, at, start) => {
    await control(server, 'reset', { now: school('2026-12-18', at) });
    const tv = (await day('seed.an')).lessons.find((l) => l.title === 'Tập đọc: Cây gạo');
    expect(tv).toMatchObject({ date: '2026-12-18', startTime: start, entry: { state: 'NOT_YET' } });
  });
});

describe('laying out seed lessons', () => {
  const lesson = (more: Partial<Seed['lessons'][number]>): Seed['lessons'][number] => ({
    id: 'l',
    subjectId: 's',
    title: 't',
    startsInMin: 60,
    durationMin: 40,
    ...more,
  });
  it.each([
    ['minutes from the reset', {}, '13:00'],
    ['a school clock time', { schoolTime: '07:30' }, '07:30'],
    ['a clock time on the day after', { schoolTime: '07:30', dayOffset: 1 }, '07:30+1'],
    ['kept to the day, with room to spare', { sameSchoolDay: true }, '13:00'],
    ['kept to the day, moved up', { sameSchoolDay: true, startsInMin: 700 }, '23:15'],
    ['kept to the day, a lesson already begun', { sameSchoolDay: true, startsInMin: -10 }, '11:50'],
  ])('%s', (_what, more, want) => {
    const got = lessonStart(lesson(more), NOON);
    const [time, plus] = want.split('+');
    expect(got).toBe(school(plus ? '2026-12-19' : '2026-12-18', time!));
  });

  it('refuses a clock time of another form', () => {
    expect(() => lessonStart(lesson({ schoolTime: '7:30' }), NOON)).toThrow(/HH:MM/);
  });
});

describe('a lesson record', () => {
  it('is refused for another class’s lesson and absent for an unknown one', async () => {
    const other = await gql(server, MY_CARD_SUMMARY, { sessionId: 'ses-toan-4b-on' }, { token: 'seed.an' });
    expect(other.errors![0]!.extensions).toMatchObject({ code: 'FORBIDDEN', reason: 'ROOM_FORBIDDEN' });
    expect((await ok(server, MY_CARD_SUMMARY, { sessionId: 'ses-khong-co' }, { token: 'seed.an' })).mySessionRecord).toBeNull();
  });
});
