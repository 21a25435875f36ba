import { describe, expect, it, vi } from 'vitest';
import { ApolloClient, ApolloLink, InMemoryCache, Observable } from '@apollo/client';
import { SESSION_ACTIVITIES, type ClassroomSessionActivitiesQuery } from '../../api';
import { typePolicies } from '../../app/apollo';
import type { RtMessage } from '../rt';
import { ActivitiesReader } from './reader';
import { activitiesRetryMs } from './retry';
import { quickCheckRtAction } from './rt-action';
import { applyQuickCheckRt } from './use-student-activities';
import { starEventOf } from './star-event';
import { activitiesViewOf } from './view';

const check = { id: 'qc1', ended: false, myValue: 2 };
const push = (over: Record<string, unknown> = {}) => ({ quick_check_id: 'qc1', state: 'OPEN', counts: [1, 4, 0], shared: true, ...over });

describe('a quick check notice', () => {
  it.each([
    ['no shared flag', check, push({ shared: undefined }), 'refetch'],
    ['no counts', check, push({ counts: undefined }), 'refetch'],
    ['counts that are not numbers', check, push({ counts: ['1'] }), 'refetch'],
    ['no cached check', null, push(), 'refetch'],
    ['another check', check, push({ quick_check_id: 'qc2' }), 'refetch'],
    ['the cached check ended', { ...check, ended: true }, push(), 'refetch'],
    ['a state other than open', check, push({ state: 'ENDED' }), 'refetch'],
    ['answered: counts written', check, push(), 'write'],
    ['not answered: nothing taken in', { ...check, myValue: 0 }, push(), 'ignore'],
  ])('%s', (_, cached, m, kind) => {
    expect(quickCheckRtAction(cached, m).kind).toBe(kind);
  });
});

describe('retries after a failed read', () => {
  it.each([
    [1, 0.5, 1_000],
    [2, 0.5, 2_000],
    [3, 0.5, 4_000],
    [4, 0.5, 8_000],
    [9, 0.5, 8_000],
    [1, 0, 500],
    [4, 0.999, 11_992],
  ])('failure %i, random %f: %i ms', (n, r, ms) => {
    expect(activitiesRetryMs(n, r)).toBe(ms);
  });
});

function fakeTimers() {
  let now = 0;
  const due: { at: number; fn: () => void; id: number }[] = [];
  let next = 0;
  return {
    timers: {
      now: () => now,
      setTimeout: (fn: () => void, ms: number) => {
        const id = ++next;
        due.push({ at: now + ms, fn, id });
        return id;
      },
      clearTimeout: (id: unknown) => {
        const i = due.findIndex((d) => d.id === id);
        if (i >= 0) due.splice(i, 1);
      },
    },
    async run(ms: number) {
      const end = now + ms;
      const settle = async () => {
        for (let i = 0; i < 5; i++) await Promise.resolve();
      };
      await settle();
      for (;;) {
        due.sort((a, b) => a.at - b.at);
        const d = due[0];
        if (!d || d.at > end) break;
        due.shift();
        now = d.at;
        d.fn();
        await settle();
      }
      now = end;
    },
  };
}

describe('the activities reader', () => {
  it('retries a failed read after 1, 2, 4, 8, 8 s while in the room, until one succeeds', async () => {
    const clock = fakeTimers();
    const at: number[] = [];
    let fail = 5;
    const reader = new ActivitiesReader({
      query: () => {
        at.push(clock.timers.now());
        return fail-- > 0 ? Promise.reject(new Error('down')) : Promise.resolve({});
      },
      timers: clock.timers,
      random: () => 0.5,
    });
    reader.setState({ inRoom: true, lost: false, paused: false });
    await clock.run(60_000);
    expect(at).toEqual([0, 1_000, 3_000, 7_000, 15_000, 23_000]);
  });

  it('polls every 10 s while lost (not while a token is asked for), and does not retry meanwhile', async () => {
    const clock = fakeTimers();
    const at: number[] = [];
    const reader = new ActivitiesReader({ query: () => (at.push(clock.timers.now()), Promise.reject(new Error('down'))), timers: clock.timers, random: () => 0 });
    reader.setState({ inRoom: true, lost: true, paused: false });
    await clock.run(30_000);
    expect(at).toEqual([0, 10_000, 20_000, 30_000]);
    reader.setState({ inRoom: true, lost: true, paused: true });
    await clock.run(30_000);
    expect(at).toHaveLength(4);
    reader.setState({ inRoom: false, lost: false, paused: false });
    await clock.run(30_000);
    expect(at).toHaveLength(4);
  });
});

type Activities = NonNullable<ClassroomSessionActivitiesQuery['classSession']>['activities'];
// Written as the cache stores it, with type names.
const activities = (qc: Partial<NonNullable<Activities['quickCheck']>>): Activities => ({
  __typename: 'SessionActivities',
  serverNow: '2026-03-02T01:00:00.000Z',
  timer: null,
  pick: null,
  quickCheck: { __typename: 'QuickCheck', id: 'qc1', kind: 'EMOJI3', question: '', ended: false, counts: [1, 1, 0], answered: 2, total: 20, myValue: 0, shared: true, optionCount: 3, ...qc },
  studentPlan: [],
  quizRun: null,
  stars: { __typename: 'SessionStars', visibility: 'ALL', myCount: 0, counts: [], total: 0, recent: [], mine: [] },
}) as unknown as Activities;

describe('the privacy of counts', () => {
  it.each([
    [{ myValue: 0 }, []],
    [{ myValue: 1 }, [1, 1, 0]],
    [{ myValue: 0, ended: true }, [1, 1, 0]],
  ])('%j', (qc, counts) => {
    expect(activitiesViewOf(activities(qc)).quickCheck?.counts).toEqual(counts);
  });
});

describe('live counts', () => {
  function client(myValue: number) {
    const requests: string[] = [];
    const link = new ApolloLink((op) => {
      requests.push(op.operationName ?? '');
      return new Observable((o) => o.error(new Error('no network in this test')));
    });
    const c = new ApolloClient({ cache: new InMemoryCache({ typePolicies }), link });
    c.cache.writeQuery({
      query: SESSION_ACTIVITIES,
      variables: { id: 's1' },
      data: { classSession: { __typename: 'ClassSession', id: 's1', reactionsOff: false, reactionsVersion: 1, activities: activities({ myValue }) } } as unknown as ClassroomSessionActivitiesQuery,
    });
    const counts = () => c.cache.readQuery({ query: SESSION_ACTIVITIES, variables: { id: 's1' } })?.classSession?.activities.quickCheck?.counts;
    return { c, requests, counts };
  }
  const msg = (counts: number[]) => ({ type: 'activity.quickcheck.changed', quick_check_id: 'qc1', state: 'OPEN', counts, shared: true }) as unknown as RtMessage;

  it('are written into the cache for a student who answered, without a request', () => {
    const { c, requests, counts } = client(2);
    const refetch = vi.fn();
    applyQuickCheckRt(c, 's1', msg([3, 5, 1]), refetch);
    applyQuickCheckRt(c, 's1', msg([3, 6, 1]), refetch);
    expect(counts()).toEqual([3, 6, 1]);
    expect([requests, refetch.mock.calls.length]).toEqual([[], 0]);
  });

  it('are not taken in by a student who has not answered', () => {
    const { c, requests, counts } = client(0);
    const refetch = vi.fn();
    applyQuickCheckRt(c, 's1', msg([3, 5, 1]), refetch);
    expect([counts(), requests, refetch.mock.calls.length]).toEqual([[1, 1, 0], [], 0]);
  });

  it('a notice without counts asks for a read', () => {
    const { c } = client(2);
    const refetch = vi.fn();
    applyQuickCheckRt(c, 's1', { type: 'activity.quickcheck.changed', quick_check_id: 'qc1', state: 'ENDED' } as unknown as RtMessage, refetch);
    expect(refetch).toHaveBeenCalledTimes(1);
  });
});

describe('own star events', () => {
  it.each([
    [{ starId: 's1', reason: 'SPOKE_WELL', delta: 1 }, { seq: 7, starId: 's1', reason: 'SPOKE_WELL', delta: 1 }],
    [{ starId: 's1', reason: 'QUIZ_FULL', delta: -1 }, { seq: 7, starId: 's1', reason: 'QUIZ_FULL', delta: -1 }],
    [{ starId: null, reason: 'SPOKE_WELL', delta: 1 }, null],
    [{ starId: 's1', reason: 'CUTE', delta: 1 }, null],
    [{ starId: 's1', reason: 'DID_WELL', delta: Number.NaN }, null],
  ])('%j', (e, ev) => {
    expect(starEventOf(e, 7)).toEqual(ev);
  });
});
