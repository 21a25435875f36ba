// The teacher's quick activities and stars as students read them, driven
// through the control API on a clock the test holds.

import { describe, expect, it } from 'vitest';
import { ANSWER_QUICK_CHECK, SESSION_ACTIVITIES } from '../../../src/api';
import type { SchoolServer } from '../server';
import { control, testServer } from '../testing/harness';
import { RtTestClient } from '../testing/rt-client';
import { useTestServer } from '../testing/use-server';
import { gql, ok, seat, SESSION, TEACHER } from './testing';
import { QC_PUSH_GAP_MS } from './quick-activities';

const AN = { token: 'seed.an', device: 'dev-an' };
const BINH = { token: 'seed.binh', device: 'dev-binh' };
const T0 = Date.UTC(2026, 2, 2, 1, 0, 0);
let server: SchoolServer;
const sockets: { close(): void }[] = [];
useTestServer((s) => (server = s), {}, () => {
  for (const s of sockets.splice(0)) s.close();
});

const room = <T = Record<string, unknown>>(action: string, body: unknown = {}) => control<T>(server, `room/${SESSION}/${action}`, body);
const frozenAt = (ms: number) => control(server, 'clock', { now: ms, frozen: true });
const read = (caller = AN) => ok(server, SESSION_ACTIVITIES, { id: SESSION }, caller).then((d) => d.classSession!.activities);

async function raw(action: string, body: unknown) {
  const res = await fetch(`${server.url}/__test/room/${SESSION}/${action}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  return { status: res.status, body: (await res.json()) as Record<string, unknown> };
}

describe('the timer', () => {
  it('runs, gains a minute, stops, and is done once its end passes on the server clock', async () => {
    await frozenAt(T0);
    await room('timer', { durationS: 90, label: 'Bài 2', pos: { x: 1, y: 0 } });
    let a = await read();
    expect(a.serverNow).toBe(new Date(T0).toISOString());
    expect(a.timer).toMatchObject({ state: 'RUNNING', endsAt: new Date(T0 + 90_000).toISOString(), durationS: 90, extraS: 0, label: 'Bài 2', pos: { x: 1, y: 0 } });
    await room('timer', { action: 'add' });
    expect((await read()).timer).toMatchObject({ extraS: 60, endsAt: new Date(T0 + 150_000).toISOString() });
    await control(server, 'clock', { advanceMs: 150_000 });
    a = await read();
    expect([a.serverNow, a.timer?.state]).toEqual([new Date(T0 + 150_000).toISOString(), 'DONE']);
    await room('timer', { durationS: 30 });
    await room('timer', { action: 'stop' });
    expect((await read()).timer?.state).toBe('STOPPED');
  });
});

describe('quick checks', () => {
  it('counts a student’s answer, pushes the counts to the class at most four times a second, and shares after the end', async () => {
    await seat(server, AN.token, AN.device);
    const rt = await RtTestClient.watching(server.url, BINH.token, SESSION);
    sockets.push(rt);
    const { quickCheck } = await room<{ quickCheck: { id: string } }>('quick-check', { kind: 'NUMBER', optionCount: 4, question: 'Mấy?' });
    await rt.next('activity.quickcheck.changed');
    const mine = await ok(server, ANSWER_QUICK_CHECK, { quickCheckId: quickCheck.id, value: 3 }, AN);
    expect(mine.answerQuickCheck).toMatchObject({ id: quickCheck.id, myValue: 3, ended: false, counts: [0, 0, 1, 0] });

    const started = performance.now();
    for (let i = 0; i < 12; i++) await room('quick-check', { action: 'answer', accountId: i % 2 ? 'u-chi' : 'u-binh', value: (i % 4) + 1 });
    const took = performance.now() - started;
    const last = await rt.nextWhere((m) => m.type === 'activity.quickcheck.changed' && JSON.stringify(m.counts) === JSON.stringify([0, 0, 2, 1]));
    const pushes = [last, ...rt.messages.filter((m) => m.type === 'activity.quickcheck.changed' && Array.isArray(m.counts))];
    expect(last).toMatchObject({ quick_check_id: quickCheck.id, state: 'OPEN', shared: false });
    expect(pushes.length).toBeLessThanOrEqual(Math.ceil(took / QC_PUSH_GAP_MS) + 2);

    await room('quick-check', { action: 'end' });
    await room('quick-check', { action: 'share' });
    expect(await read(BINH).then((a) => a.quickCheck)).toMatchObject({ ended: true, shared: true, counts: [0, 0, 2, 1], answered: 3, myValue: 3 });
  });

  it.each([
    ['a kind of a newer school', { kind: 'SLIDER', lax: true, optionCount: 3 }, { kind: 'SLIDER' }],
    ['nine numbers, as a newer school might send', { kind: 'NUMBER', lax: true, optionCount: 9 }, { kind: 'NUMBER', optionCount: 9 }],
    ['the emoji three', { kind: 'EMOJI3' }, { kind: 'EMOJI3', optionCount: 3, counts: [0, 0, 0] }],
    ['the confidence scale', { kind: 'CONFIDENCE5' }, { kind: 'CONFIDENCE5', optionCount: 5 }],
    ['letters', { kind: 'LETTER', optionCount: 6, shared: true }, { kind: 'LETTER', optionCount: 6, shared: true }],
  ])('serves %s', async (_, open, served) => {
    await room('quick-check', open);
    expect((await read()).quickCheck).toMatchObject({ ended: false, myValue: 0, ...served });
  });
});

describe('stars', () => {
  it('as each visibility lets a student see them, told on the channel, ten at most', async () => {
    const rt = await RtTestClient.watching(server.url, AN.token, SESSION);
    sockets.push(rt);
    const { starId } = await room<{ starId: string }>('stars', { accountId: 'u-an', reason: 'SPOKE_WELL', givenBy: 'u-tg-minh' });
    expect(await rt.next('activity.star.changed')).toMatchObject({ student_id: 'u-an', star_id: starId, reason: 'SPOKE_WELL', delta: 1 });
    await room('stars', { accountId: 'u-binh' });
    const seen = async (visibility: string) => {
      await room('stars', { visibility });
      const s = (await read()).stars;
      return { myCount: s.myCount, counts: s.counts.length, recent: s.recent.map((r) => r.studentId), mine: s.mine.length };
    };
    expect(await seen('ALL')).toEqual({ myCount: 1, counts: 2, recent: ['u-an', 'u-binh'], mine: 1 });
    expect(await seen('SELF')).toEqual({ myCount: 1, counts: 0, recent: ['u-an'], mine: 1 });
    expect(await seen('OFF')).toEqual({ myCount: 1, counts: 0, recent: ['u-an'], mine: 0 });
    expect(await rt.next('activity.star.visibility.changed')).toMatchObject({ visibility: 'SELF' });

    await room('stars', { takeBack: starId });
    expect(await rt.nextWhere((m) => m.type === 'activity.star.changed' && m.delta === -1)).toMatchObject({ star_id: starId });
    for (let i = 0; i < 10; i++) await room('stars', { accountId: 'u-an' });
    expect(await raw('stars', { accountId: 'u-an' })).toEqual({ status: 409, body: { code: 'BAD_REQUEST', reason: 'STAR_LIMIT', message: 'at most 10 stars per student in a lesson' } });
  });
});

describe('refusals', () => {
  it.each([
    ['a timer of no time', 'timer', { durationS: 0 }, 400, 'BAD_DURATION'],
    ['a timer placed between the ends', 'timer', { durationS: 30, pos: { x: 0.5, y: 0 } }, 400, 'BAD_POS'],
    ['a minute added with no timer', 'timer', { action: 'add' }, 409, 'TIMER_NOT_RUNNING'],
    ['a stop with no timer', 'timer', { action: 'stop' }, 409, 'TIMER_NOT_RUNNING'],
    ['a pick of someone outside the class', 'pick', { accountId: 'u-mm-hoa' }, 400, 'NOT_A_STUDENT'],
    ['a pick of a student not in the room', 'pick', { accountId: 'u-chi' }, 409, 'NOT_IN_ROOM'],
    ['an unknown kind', 'quick-check', { kind: 'SLIDER' }, 400, 'BAD_KIND'],
    ['nine numbers', 'quick-check', { kind: 'NUMBER', optionCount: 9 }, 400, 'BAD_OPTION_COUNT'],
    ['one letter', 'quick-check', { kind: 'LETTER', optionCount: 1 }, 400, 'BAD_OPTION_COUNT'],
    ['a question over 120 characters', 'quick-check', { kind: 'EMOJI3', question: 'x'.repeat(121) }, 400, 'QUESTION_TOO_LONG'],
    ['an end with nothing open', 'quick-check', { action: 'end' }, 409, 'NO_OPEN_QUICK_CHECK'],
    ['a star for no reason the school knows', 'stars', { accountId: 'u-an', reason: 'CUTE' }, 400, 'BAD_REASON'],
    ['a star from someone not teaching', 'stars', { accountId: 'u-an', givenBy: 'u-binh' }, 400, 'NOT_STAFF'],
    ['a star for someone outside the class', 'stars', { accountId: 'u-mm-hoa' }, 400, 'NOT_A_STUDENT'],
  ])('%s', async (_, action, body, status, reason) => {
    const a = await raw(action, body);
    expect([a.status, a.body.code, a.body.reason, typeof a.body.message]).toEqual([status, 'BAD_REQUEST', reason, 'string']);
  });

  it('a second check while one is open', async () => {
    await room('quick-check', { kind: 'EMOJI3' });
    expect((await raw('quick-check', { kind: 'EMOJI3' })).body).toMatchObject({ code: 'BAD_REQUEST', reason: 'QUICK_CHECK_OPEN' });
  });

  it.each([
    ['an unknown check', null, { token: 'seed.an', device: 'dev-an' }, 1, 'NOT_FOUND', undefined],
    ['a value past the options', 'open', { token: 'seed.an', device: 'dev-an' }, 4, 'BAD_REQUEST', 'BAD_VALUE'],
    ['no value', 'open', { token: 'seed.an', device: 'dev-an' }, 0, 'BAD_REQUEST', 'BAD_VALUE'],
    ['an ended check', 'ended', { token: 'seed.an', device: 'dev-an' }, 1, 'BAD_REQUEST', 'QUICK_CHECK_ENDED'],
    ['a student not in the room', 'open', { token: 'seed.binh', device: 'dev-binh' }, 1, 'FORBIDDEN', 'NOT_IN_ROOM'],
    ['the teacher', 'open', { token: TEACHER }, 1, 'FORBIDDEN', undefined],
  ])('answerQuickCheck refuses %s', async (_, state, caller, value, code, reason) => {
    await seat(server, AN.token, AN.device);
    let id = 'qc-none';
    if (state) id = (await room<{ quickCheck: { id: string } }>('quick-check', { kind: 'EMOJI3' })).quickCheck.id;
    if (state === 'ended') await room('quick-check', { action: 'end' });
    const a = await gql(server, ANSWER_QUICK_CHECK, { quickCheckId: id, value }, caller);
    expect(a.errors?.[0]?.extensions).toMatchObject(reason ? { code, reason } : { code });
  });
});

describe("the demo school's teacher", () => {
  it('runs a quick check and gives a star once a student has been in class a while', async () => {
    const demo = await testServer({ demoTeacher: { tickMs: 0, boardEveryMs: 0 } });
    try {
      await control(demo, 'reset', { now: T0, frozen: true });
      await seat(demo, AN.token, AN.device);
      const after = async (ms: number) => {
        await control(demo, 'clock', { advanceMs: ms });
        demo.demoTeacher!.tick();
        const a = (await ok(demo, SESSION_ACTIVITIES, { id: SESSION }, AN)).classSession!.activities;
        return { check: a.quickCheck && { kind: a.quickCheck.kind, ended: a.quickCheck.ended, shared: a.quickCheck.shared }, stars: a.stars.myCount };
      };
      expect(await after(19_999)).toEqual({ check: null, stars: 0 });
      expect(await after(1)).toEqual({ check: { kind: 'EMOJI3', ended: false, shared: true }, stars: 1 });
      expect(await after(59_999)).toEqual({ check: { kind: 'EMOJI3', ended: false, shared: true }, stars: 1 });
      expect(await after(1)).toEqual({ check: { kind: 'EMOJI3', ended: true, shared: true }, stars: 1 });
    } finally {
      await demo.close();
    }
  });
});
