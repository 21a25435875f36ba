import { describe, expect, it } from 'vitest';
import { entryButton, entryLabel, enterKey, leadCard, lessonLive, pillOf, type EntryButton, type ShownState } from './entry';

// 14:00 school time on 10 March 2026 (UTC+7).
const START = '2026-03-10T07:00:00Z';
const END = '2026-03-10T07:45:00Z';
const at = (hhmm: string) => Date.parse(`2026-03-10T${hhmm}:00+07:00`);

describe('entry button of a NOT_YET lesson starting at 14:00 without an opening time', () => {
  const entry = { state: 'NOT_YET' as const, opensAt: null, sessionId: null };
  it.each([
    ['11:00', 's18.opensAt', { time: '13:45' }],
    ['12:44', 's18.opensAt', { time: '13:45' }],
    ['12:45', 's18.minutesLeft', { n: 60 }],
    ['13:44', 's18.minutesLeft', { n: 1 }],
    ['13:44:30', 's18.minutesLeft', { n: 1 }],
    ['13:45', 's18.enter', undefined],
    ['15:00', 's18.enter', undefined],
  ])('at %s shows %s', (time, key, values) => {
    const now = Date.parse(`2026-03-10T${time.length === 5 ? `${time}:00` : time}+07:00`);
    const label = entryLabel(entryButton(entry, START, now), false);
    expect(label).toMatchObject({ key, disabled: key !== 's18.enter' });
    expect(label?.values).toEqual(values);
  });

  it('uses the server opening time when there is one', () => {
    const b = entryButton({ ...entry, opensAt: '2026-03-10T06:30:00Z' }, START, at('13:10'));
    expect(b).toMatchObject({ kind: 'locked', time: '13:30', minutes: 20 });
  });
});

describe('entry button by entry state', () => {
  it.each([
    ['ENDED', 'none'],
    ['NO_LESSON_TODAY', 'none'],
    ['OPEN', 'open'],
    ['ROOM_LOCKED', 'open'],
    ['REMOVED', 'open'],
  ] as const)('%s gives %s, whatever the clock', (state, kind) => {
    expect(entryButton({ state, opensAt: null, sessionId: 's1' }, START, at('08:00')).kind).toBe(kind);
  });

  it('an open button being entered says so; none has no label', () => {
    expect(entryLabel({ kind: 'open' }, true)?.key).toBe('s18.entering');
    expect(entryLabel({ kind: 'none' }, false)).toBeNull();
  });
});

describe('shown state and pill', () => {
  const lesson = (state: 'OPEN' | 'ENDED' | 'NOT_YET', sessionId: string | null = 's1', source: 'SCHOOL' | 'CHANNEL' = 'SCHOOL') => ({
    startsAt: START,
    endsAt: END,
    source,
    entry: { state, opensAt: null, sessionId },
  });
  it.each([
    ['before the start', lesson('NOT_YET'), '13:00', 'UPCOMING', 'soon'],
    ['during', lesson('OPEN'), '14:10', 'ONGOING', 'live'],
    ['ended early by the teacher', lesson('ENDED'), '14:10', 'DONE', 'done'],
    ['past its end, still open', lesson('OPEN'), '15:30', 'ONGOING', 'live'],
    ['past its end, not open', lesson('NOT_YET'), '15:30', 'DONE', 'done'],
    ['a channel lesson that never took place', lesson('ENDED', null, 'CHANNEL'), '15:30', 'DONE', 'cancelled'],
    ['a school lesson ended without session', lesson('ENDED', null), '15:30', 'DONE', 'done'],
  ])('%s', (_, l, time, shown, pill) => {
    const s = lessonLive(l, at(time));
    expect(s).toBe(shown);
    expect(pillOf(l, s)).toBe(pill);
  });
});

it('a card is marked as entering by its channel session, else its subject', () => {
  expect(enterKey({ channelSessionId: 'cs-1', subjectId: 'sub-1' })).toBe('cs-1');
  expect(enterKey({ channelSessionId: null, subjectId: 'sub-1' })).toBe('sub-1');
});

describe('the one primary entry button of the day', () => {
  const open: EntryButton = { kind: 'open' };
  const locked: EntryButton = { kind: 'locked', opensAt: 0, time: '13:45', minutes: 20 };
  const none: EntryButton = { kind: 'none' };
  const card = (shown: ShownState, button: EntryButton) => ({ shown, button });
  it.each([
    ['the first ongoing lesson of several', [card('ONGOING', open), card('ONGOING', open), card('UPCOMING', locked)], 0],
    ['an upcoming lesson that opened before a locked one', [card('UPCOMING', locked), card('UPCOMING', open)], 1],
    ['the next lesson while it is still locked', [card('UPCOMING', locked), card('DONE', none)], 0],
    ['not a lesson that is over, even with a button', [card('DONE', open), card('UPCOMING', open)], 1],
    ['none when no lesson has a button', [card('ONGOING', none), card('DONE', none)], -1],
    ['none for an empty day', [], -1],
  ])('%s', (_, cards, lead) => {
    expect(leadCard(cards)).toBe(lead);
  });
});
