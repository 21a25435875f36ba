import { describe, expect, it } from 'vitest';
import { dayParts, lessonName, nextText, orderLessons, schoolToday, todayWords, weekdayDm } from './schedule';

describe('day texts from calendar dates', () => {
  it.each([
    ['2026-09-28', 'Thứ Hai', '28/9', 'thứ Hai', 'Mon 28/9'],
    ['2026-03-01', 'Chủ nhật', '1/3', 'Chủ nhật', 'Sun 1/3'],
    ['2026-12-19', 'Thứ Bảy', '19/12', 'thứ Bảy', 'Sat 19/12'],
  ])('%s', (date, weekday, dm, lower, en) => {
    expect(dayParts(date)).toEqual({ weekday, date: dm });
    expect(todayWords(date)).toEqual({ weekday: lower, date: dm });
    expect(weekdayDm(date, 'VI')).toBe(`${weekday} ${dm}`);
    expect(weekdayDm(date, 'EN')).toBe(en);
  });

  it('today is the school day, not the device day', () => {
    // 23:30 UTC is already the next morning in Vietnam.
    expect(schoolToday(Date.parse('2026-03-09T23:30:00Z'))).toBe('2026-03-10');
    expect(schoolToday(Date.parse('2026-03-10T16:59:00Z'))).toBe('2026-03-10');
  });
});

describe('next lesson text', () => {
  const next = (date: string, title: string | null = null) => ({
    date,
    startsAt: `${date}T01:30:00Z`,
    title,
    subjectName: 'Toán',
    className: '3A',
  });
  it.each([
    ['2026-03-11', null, 'ngày mai (Thứ Tư 11/3) lúc 08:30 — Toán · 3A'],
    ['2026-03-12', null, 'ngày kia (Thứ Năm 12/3) lúc 08:30 — Toán · 3A'],
    ['2026-03-16', 'Ôn tập', 'Thứ Hai 16/3 lúc 08:30 — Ôn tập · 3A'],
  ])('%s', (date, title, text) => {
    expect(nextText(next(date, title), '2026-03-10')).toBe(text);
  });

  it('a blank title falls back to the subject', () => {
    expect(lessonName({ title: '  ', subjectName: 'Toán' })).toBe('Toán');
  });
});

describe('order of the day', () => {
  const NOW = Date.parse('2026-03-10T05:00:00Z'); // noon
  const l = (id: string, startsAt: string, endsAt: string, state: 'OPEN' | 'ENDED' | 'NOT_YET', className = '3A', subjectName = 'Toán') => ({
    id,
    startsAt,
    endsAt,
    className,
    subjectName,
    entry: { state },
  });
  it('in progress, coming, over; by start instant; then class with numbers by value, then subject', () => {
    const lessons = [
      l('done', '2026-03-10T01:00:00Z', '2026-03-10T01:45:00Z', 'NOT_YET'),
      l('ended-early', '2026-03-10T04:30:00Z', '2026-03-10T05:30:00Z', 'ENDED'),
      l('later-10A', '2026-03-10T07:00:00Z', '2026-03-10T07:45:00Z', 'NOT_YET', '10A'),
      l('later-3A-vat-ly', '2026-03-10T07:00:00Z', '2026-03-10T07:45:00Z', 'NOT_YET', '3A', 'Vật lý'),
      l('later-3A-am-nhac', '2026-03-10T07:00:00Z', '2026-03-10T07:45:00Z', 'NOT_YET', '3A', 'Âm nhạc'),
      l('soon', '2026-03-10T06:00:00Z', '2026-03-10T06:45:00Z', 'NOT_YET'),
      // Written in another zone but earlier as an instant.
      l('now-b', '2026-03-10T11:50:00+07:00', '2026-03-10T05:40:00Z', 'OPEN'),
      l('now-a', '2026-03-10T04:40:00Z', '2026-03-10T05:40:00Z', 'OPEN'),
      l('overrun', '2026-03-10T03:00:00Z', '2026-03-10T03:45:00Z', 'OPEN'),
    ];
    const order = ['overrun', 'now-a', 'now-b', 'soon', 'later-3A-am-nhac', 'later-3A-vat-ly', 'later-10A', 'done', 'ended-early'];
    expect(orderLessons(lessons, NOW).map((x) => x.id)).toEqual(order);
    expect(orderLessons([...lessons].reverse(), NOW).map((x) => x.id)).toEqual(order);
  });
});
