// A teacher's formula-related actions on the class board through the
// control API: who may write (with the teacher as actor), the formula
// family the heartbeat carries, worksheet backgrounds with and without
// CORS, and formulas refused with each reason.

import { describe, expect, it } from 'vitest';
import { ObjectType, RejectReason, SubjectFamily } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { BOARD } from '../../../src/api';
import type { SchoolServer } from '../server';
import { CollabClient } from '../testing/collab-client';
import { control } from '../testing/harness';
import { useTestServer } from '../testing/use-server';
import { MATH_REFUSALS } from '../collab/math-refusals';
import { ok, SESSION } from './testing';

const CLASS_BOARD = 'brd-lop-toan-12';
const ORIGIN = 'http://localhost:47872';
let server: SchoolServer;
const sockets: { close(): void }[] = [];
useTestServer((s) => (server = s), {}, () => {
  for (const s of sockets.splice(0)) s.close();
});

const room = <T = Record<string, unknown>>(action: string, body: unknown = {}) => control<T>(server, `room/${SESSION}/${action}`, body);
const greet = async (token = 'seed.an') => {
  const g = await CollabClient.greeted(server.url, token, CLASS_BOARD);
  sockets.push(g.client);
  return g;
};

function formulaOp(pageId: string, id: string) {
  const run = { text: 'x²', math: 'x^2', color: 'black', fontSize: 56 };
  return { pageId, kind: { case: 'addObject' as const, value: { object: { id, type: ObjectType.TEXT, zKey: id, props: { points: [100, 100], text: 'x²', color: 'black', fontSize: 56, runs: { items: [run] } } } } } };
}

describe('formulas on the class board', () => {
  it('lets a student write and takes it back, the teacher named as actor', async () => {
    const { client } = await greet();
    const on = await room<{ actor: string }>('writer', { accountId: 'u-an', allowed: true });
    expect(await client.next('permChanged')).toMatchObject({ canWrite: true, perm: { actorUid: on.actor } });
    await room('writer', { accountId: 'u-an', allowed: false });
    expect(await client.next('permChanged')).toMatchObject({ canWrite: false, perm: { actorUid: on.actor } });
  });

  it('refuses the next formula with each reason it is armed with, then lets formulas through', async () => {
    const { client, ok: hello } = await greet();
    await room('writer', { accountId: 'u-an', allowed: true });
    await client.next('permChanged');
    for (const reason of MATH_REFUSALS) {
      await room('math-refuse', { reason });
      const op = client.op(formulaOp(hello.currentPageId, `f-${reason}`));
      expect(await client.next('reject')).toMatchObject({ opId: op.opId, reason: RejectReason[reason] });
    }
    const op = client.op(formulaOp(hello.currentPageId, 'f-ok'));
    expect(await client.next('ack')).toMatchObject({ opId: op.opId });
  });

  it('refuses an unknown reason as the backend would', async () => {
    const res = await fetch(`${server.url}/__test/room/${SESSION}/math-refuse`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ reason: 'STALE' }) });
    expect(res.status).toBe(400);
    expect(await res.json()).toMatchObject({ code: 'BAD_REQUEST' });
  });

  it('sets the formula family for the session, and the heartbeat carries it', async () => {
    const { client } = await greet();
    await room('math-family', { family: 'PHYSICS' });
    const b = await client.next('opBroadcast');
    expect(b.op!.kind).toMatchObject({ case: 'setBoardOptions', value: { mathFamily: SubjectFamily.PHYSICS } });
    let hb = await client.next('heartbeat');
    while (hb.mathFamily !== SubjectFamily.PHYSICS) hb = await client.next('heartbeat');
    expect(hb.mathFamily).toBe(SubjectFamily.PHYSICS);
  });

  it.each([
    [true, ORIGIN, '127.0.0.1'],
    [false, null, 'localhost'],
  ])('puts a worksheet page on the board served with CORS %s', async (cors, allowed, host) => {
    const made = await room<{ pageId: string }>('worksheet', { cors });
    const data = await ok(server, BOARD, { id: CLASS_BOARD }, { token: 'seed.an', device: 'dev-an' });
    const page = (data.board!.pages as { id: string; backgroundUrl: string | null }[]).find((p) => p.id === made.pageId)!;
    // Without CORS the picture is another origin's: the other loopback name.
    expect(new URL(page.backgroundUrl!).hostname).toBe(host);
    const res = await fetch(page.backgroundUrl!, { headers: { Origin: ORIGIN } });
    expect(res.status).toBe(200);
    expect(res.headers.get('content-type')).toBe('image/png');
    expect(res.headers.get('access-control-allow-origin')).toBe(allowed);
    expect([...new Uint8Array(await res.arrayBuffer()).slice(0, 4)]).toEqual([0x89, 0x50, 0x4e, 0x47]);
  });
});
