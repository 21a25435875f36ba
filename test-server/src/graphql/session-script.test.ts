// Scripting a class in progress through the control API, as a student's
// reads and realtime channel see it.

import { describe, expect, it } from 'vitest';
import { CLASS_SESSION, LEAVE_SESSION, RAISED_HANDS, REPORT_CLASS_VIEW, REPORT_MIC_STATE, SESSION_BOARD } from '../../../src/api';
import type { SchoolServer } from '../server';
import { control } from '../testing/harness';
import { RtTestClient } from '../testing/rt-client';
import { useTestServer } from '../testing/use-server';
import { ok, seat, SESSION } from './testing';

const AN = 'seed.an';
let server: SchoolServer;
const sockets: { close(): void }[] = [];
useTestServer((s) => (server = s), {}, () => {
  for (const s of sockets.splice(0)) s.close();
});

const asAn = { token: AN, device: 'dev-an' };
const room = (action: string, body: unknown = {}) => control(server, `room/${SESSION}/${action}`, body);
const session = () => ok(server, CLASS_SESSION, { id: SESSION }, asAn).then((d) => d.classSession!);
const watch = async () => {
  const rt = await RtTestClient.watching(server.url, AN, SESSION);
  sockets.push(rt);
  return rt;
};

describe('scripting a class', () => {
  it('sets any session field; the mic policy bumps its version and is announced', async () => {
    const rt = await watch();
    const before = (await session()).micPolicyVersion;
    await room('session', { fields: { micPolicy: 'LOCKED', peerCamsAllowed: false, focusOn: true, spotlight: { accountId: 'u-an', fullName: 'An', since: '2026-12-19T02:00:00Z', frame: null } }, parts: ['session'] });
    expect(await rt.next('mic.policy.changed')).toMatchObject({ session_id: SESSION });
    expect(await rt.next('session.changed')).toMatchObject({ parts: ['session'] });
    expect(await session()).toMatchObject({ micPolicy: 'LOCKED', micPolicyVersion: before + 1, peerCamsAllowed: false, focusOn: true, myMic: 'LOCKED', spotlight: { accountId: 'u-an' } });
  });

  it("sets one student's own microphone, told to that student only", async () => {
    const rt = await watch();
    await room('mic-override', { accountId: 'u-an', myMic: 'ALLOWED' });
    expect(await rt.next('mic.override.changed')).toMatchObject({ session_id: SESSION });
    expect((await session()).myMic).toBe('ALLOWED');
    await room('mic-override', { accountId: 'u-an', myMic: null });
    expect((await session()).myMic).toBe('FOLLOW_POLICY');
  });

  it('the class board reads null until opened', async () => {
    const rt = await watch();
    const board = () => ok(server, SESSION_BOARD, { id: SESSION }, asAn).then((d) => d.classSession?.board ?? null);
    await room('class-board', { open: false });
    expect(await rt.next('session.changed')).toMatchObject({ parts: ['board'] });
    expect(await board()).toBeNull();
    await room('class-board', { open: true });
    expect((await board())?.id).toBeTruthy();
  });

  it('raises and lowers a hand for a student, announced each time', async () => {
    await seat(server, AN, 'dev-an');
    const rt = await watch();
    const hands = () => ok(server, RAISED_HANDS, { sessionId: SESSION }, asAn).then((d) => d.raisedHands.hands.map((h) => h.account.id));
    await room('hands', { accountId: 'u-binh' });
    await rt.next('hands.changed');
    expect(await hands()).toEqual(['u-binh']);
    await room('hands', { accountId: 'u-binh', up: false });
    await rt.next('hands.changed');
    expect(await hands()).toEqual([]);
  });

  it('records the reports and the leave, and counts reads per operation', async () => {
    await seat(server, AN, 'dev-an');
    await control(server, 'graphql/log', undefined, 'DELETE');
    await ok(server, REPORT_CLASS_VIEW, { sessionId: SESSION, view: 'BOARD' }, asAn);
    await ok(server, REPORT_MIC_STATE, { sessionId: SESSION, kind: 'LOCKED_ACK', version: 1 }, asAn);
    await ok(server, LEAVE_SESSION, { sessionId: SESSION }, asAn);
    await session();
    await session();
    const got = await control<{ kind: string; accountId: string; fields: Record<string, unknown> }[]>(server, `room/${SESSION}/reports`);
    expect(got.map((r) => [r.kind, r.accountId, r.fields])).toEqual([
      ['classView', 'u-an', { view: 'BOARD' }],
      ['mic', 'u-an', { kind: 'LOCKED_ACK', version: 1, reason: null }],
      ['leave', 'u-an', {}],
    ]);
    expect(await control(server, 'graphql/counts')).toMatchObject({ ClassroomSession: 2, StudentReportClassView: 1, ClassroomLeaveSession: 1 });
  });
});
