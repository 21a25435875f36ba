// Hands, speaking turns, the mic commands and reactions as a student's
// device meets them: what the school refuses, where each notice goes, and
// the demo teacher who invites a raised hand.

import { describe, expect, it } from 'vitest';
import { LOWER_HAND, PIN_HAND, RAISE_HAND, RAISED_HANDS, REPORT_SPEAK_TURN, REPORT_SPEAKING, SEND_REACTION } from '../../../src/api';
import type { SchoolServer } from '../server';
import { control, testServer } from '../testing/harness';
import { RtTestClient } from '../testing/rt-client';
import { useTestServer } from '../testing/use-server';
import { gql, ok, seat, SESSION } from './testing';
import { reportsOf } from './session-script';

const AN = 'seed.an';
const BINH = 'seed.binh';
const asAn = { token: AN, device: 'dev-an' };
let server: SchoolServer;
const sockets: { close(): void }[] = [];
useTestServer((s) => (server = s), {}, () => {
  for (const s of sockets.splice(0)) s.close();
});

const room = (action: string, body: unknown = {}) => control<Record<string, unknown>>(server, `room/${SESSION}/${action}`, body);
/** The control answer of a refused action: status and JSON body. */
async function refusedControl(action: string, body: unknown): Promise<{ status: number; code: unknown; reason: unknown }> {
  const res = await fetch(`${server.url}/__test/room/${SESSION}/${action}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  const j = (await res.json()) as { code?: unknown; reason?: unknown; message?: unknown };
  expect(typeof j.message).toBe('string');
  return { status: res.status, code: j.code, reason: j.reason };
}
const watch = async (token: string) => {
  const c = await RtTestClient.watching(server.url, token, SESSION);
  sockets.push(c);
  return c;
};
const clock = (advanceMs: number) => control(server, 'clock', { advanceMs });

describe('what the school refuses', () => {
  it.each<[string, (() => Promise<unknown>) | null, () => Promise<{ code: unknown; reason?: unknown }>, { code: string; reason?: string }]>([
    ['a reaction outside the class', null, () => refusalOf(gql(server, SEND_REACTION, { sessionId: SESSION, reaction: 'CLAP' }, asAn)), { code: 'FORBIDDEN', reason: 'NOT_IN_ROOM' }],
    ['a second reaction within 2 s', () => gql(server, SEND_REACTION, { sessionId: SESSION, reaction: 'CLAP' }, asAn), () => refusalOf(gql(server, SEND_REACTION, { sessionId: SESSION, reaction: 'WOW' }, asAn)), { code: 'RATE_LIMITED' }],
    ['a reaction while the teacher turned them off', () => room('session', { fields: { reactionsOff: true } }), () => refusalOf(gql(server, SEND_REACTION, { sessionId: SESSION, reaction: 'CLAP' }, asAn)), { code: 'FORBIDDEN', reason: 'REACTIONS_OFF' }],
    ['a pin without a raised hand', null, () => refusalOf(gql(server, PIN_HAND, { sessionId: SESSION, boardId: 'b', pageId: 'p', x: 1, y: 1 }, asAn)), { code: 'FORBIDDEN', reason: 'HAND_NOT_RAISED' }],
    ['a report on a turn that is not the student’s', () => room('speak-invite', { accountId: 'u-binh' }), () => refusalOf(reportTurn('turn-x', 'SPEAKING')), { code: 'NOT_FOUND' }],
    ['inviting someone who is not in the class', null, () => refusedControl('speak-invite', { accountId: 'u-binh' }), { code: 'NOT_IN_ROOM' }],
    ['inviting someone of another class', null, () => refusedControl('speak-invite', { accountId: 'u-nobody' }), { code: 'NOT_FOUND' }],
    ['ending a turn when none is open', null, () => refusedControl('speak-end', {}), { code: 'NOT_FOUND' }],
    ['a student muting the class', null, () => refusedControl('mute-once', { token: AN }), { code: 'FORBIDDEN' }],
  ])('%s', async (name, before, act, want) => {
    if (!name.endsWith('outside the class')) await seat(server, AN, 'dev-an');
    if (name.startsWith('a report on')) await seat(server, BINH, 'dev-binh');
    await before?.();
    expect(await act()).toMatchObject(want);
  });
});

async function refusalOf(a: Promise<{ errors?: { extensions?: Record<string, unknown> }[] }>): Promise<{ code: unknown; reason?: unknown }> {
  const e = (await a).errors?.[0]?.extensions ?? {};
  return { code: e.code, reason: e.reason };
}
const reportTurn = (turnId: string, status: 'SPEAKING' | 'FAILED', failReason: 'MIC_BLOCKED' | null = null) =>
  gql(server, REPORT_SPEAK_TURN, { sessionId: SESSION, turnId, status, failReason }, asAn);
const activeTurn = async () => (await ok(server, RAISED_HANDS, { sessionId: SESSION }, asAn)).raisedHands.activeTurn;

describe('speaking turns', () => {
  it('invites and ends on the device in class only, lowering the hand, and hears its reports', async () => {
    await seat(server, AN, 'dev-an');
    const { token: other } = await control<{ token: string }>(server, 'tokens', { accountId: 'u-an' });
    const here = await watch(AN);
    const elsewhere = await watch(other);
    await ok(server, RAISE_HAND, { sessionId: SESSION }, asAn);
    const turn = await room('speak-invite', { accountId: 'u-an' });
    expect(await here.next('speak.invited')).toMatchObject({ turn_id: turn.turnId, from_account_id: 'u-gv-lan' });
    // The class hears the change after the invitation went out: the other device heard nothing of it.
    await elsewhere.next('speak.changed');
    expect(elsewhere.all('speak.invited')).toEqual([]);
    expect((await ok(server, RAISED_HANDS, { sessionId: SESSION }, asAn)).raisedHands.hands).toEqual([]);

    expect((await reportTurn(String(turn.turnId), 'FAILED', 'MIC_BLOCKED')).errors).toBeUndefined();
    expect(await activeTurn()).toMatchObject({ status: 'FAILED', failReason: 'MIC_BLOCKED' });
    expect((await reportTurn(String(turn.turnId), 'SPEAKING')).errors).toBeUndefined();
    expect(await activeTurn()).toMatchObject({ status: 'SPEAKING', failReason: null });

    await room('speak-end', {});
    expect(await here.next('speak.ended')).toMatchObject({ turn_id: turn.turnId });
    await elsewhere.next('speak.changed');
    await elsewhere.next('speak.changed');
    expect(elsewhere.all('speak.ended')).toEqual([]);
    expect(await activeTurn()).toBeNull();
  });

  it.each<[string, number, string]>([
    ['just before the report time', 9_999, 'INVITING'],
    ['at the report time', 10_000, 'FAILED'],
  ])('a turn nobody reported on, %s', async (_n, ms, status) => {
    await control(server, 'clock', { frozen: true });
    await seat(server, AN, 'dev-an');
    await room('speak-invite', { accountId: 'u-an' });
    await clock(ms);
    expect(await activeTurn()).toMatchObject({ status, failReason: status === 'FAILED' ? 'NETWORK' : null });
  });
});

describe('the mic and reactions', () => {
  it('mutes the class once with a new version, the permission kept', async () => {
    await seat(server, AN, 'dev-an');
    const rt = await watch(AN);
    const before = await room('mic-policy', { policy: 'OPEN' });
    const after = await room('mute-once', {});
    expect(after).toEqual({ micPolicy: 'OPEN', micPolicyVersion: Number(before.micPolicyVersion) + 1 });
    await rt.next('mic.policy.changed');
  });

  it('fans a reaction out to the class, the sender named', async () => {
    await seat(server, AN, 'dev-an');
    const binh = await watch(BINH);
    await ok(server, SEND_REACTION, { sessionId: SESSION, reaction: 'HEART' }, asAn);
    expect(await binh.next('reaction')).toMatchObject({ emoji: 'HEART', from_account_id: 'u-an' });
  });

  it('takes the group room’s speaking reports', async () => {
    await seat(server, AN, 'dev-an');
    await ok(server, REPORT_SPEAKING, { sessionId: SESSION, speaking: true }, asAn);
    await ok(server, LOWER_HAND, { sessionId: SESSION }, asAn);
    expect(reportsOf(server.world, SESSION).filter((r) => r.kind === 'speaking').map((r) => r.fields)).toEqual([{ speaking: true }]);
  });
});

describe('the demo teacher', () => {
  it('invites the first raised hand after a few seconds and ends the turn after its time', async () => {
    const demo = await testServer({ demoTeacher: { tickMs: 0, boardEveryMs: 0 } });
    try {
      await control(demo, 'clock', { frozen: true });
      await seat(demo, AN, 'dev-an');
      await ok(demo, RAISE_HAND, { sessionId: SESSION }, asAn);
      const turnOf = async () => (await ok(demo, RAISED_HANDS, { sessionId: SESSION }, asAn)).raisedHands.activeTurn;
      await control(demo, 'clock', { advanceMs: 3_999 });
      demo.demoTeacher!.tick();
      expect(await turnOf()).toBeNull();
      await control(demo, 'clock', { advanceMs: 1 });
      demo.demoTeacher!.tick();
      const turn = await turnOf();
      expect(turn).toMatchObject({ status: 'INVITING', auto: true, account: { id: 'u-an' } });
      await ok(demo, REPORT_SPEAK_TURN, { sessionId: SESSION, turnId: turn!.id, status: 'SPEAKING', failReason: null }, asAn);
      await control(demo, 'clock', { advanceMs: 12_000 });
      demo.demoTeacher!.tick();
      expect(await turnOf()).toBeNull();
    } finally {
      await demo.close();
    }
  });
});
