// The realtime channel client against the local test school server's hub,
// over real sockets and real time.

import { describe, expect, it } from 'vitest';
import { WebSocket } from 'ws';
import { signOutReasonOf } from '../../src/app/rt';
import { RtClient, type RtMessage, type RtSocket } from '../../src/lib/rt';
import type { SchoolServer } from '../../test-server/src/server';
import { control, sleep } from '../../test-server/src/testing/harness';
import { useTestServer } from '../../test-server/src/testing/use-server';

const S = 'ses-toan-12';
const AN = 'seed.an';
let server: SchoolServer;
const clients: RtClient[] = [];

useTestServer((s) => (server = s), {}, () => {
  for (const c of clients.splice(0)) c.stop();
});

interface ConnView {
  id: number;
  watching: string[];
  closed: { code: number; reason: string; by: string } | null;
}

function client(token = AN) {
  const got: RtMessage[] = [];
  const revoked: string[] = [];
  const status: boolean[] = [];
  const c = new RtClient({
    url: `${server.url.replace('http', 'ws')}/edu/ws`,
    protocols: () => [`bearer.${token}`, 'moravine.rt.v1'],
    onMessage: (m) => got.push(m),
    onStatus: (on) => status.push(on),
    onRevoked: (r) => revoked.push(r),
    socket: (url, protocols) => new WebSocket(url, protocols) as unknown as RtSocket,
    // Reconnections after 100 ms, then 1.1 s, ...
    random: () => 0.1,
  });
  clients.push(c);
  c.watch(S);
  c.start();
  return { c, got, revoked, status };
}

async function until(what: string, done: () => boolean | Promise<boolean>, ms = 3000): Promise<void> {
  const deadline = Date.now() + ms;
  while (!(await done())) {
    if (Date.now() > deadline) throw new Error(`${what} not within ${ms} ms`);
    await sleep(20);
  }
}

const conns = () => control<ConnView[]>(server, 'rt/connections');
const watchingNow = async () => (await conns()).filter((v) => v.closed === null && v.watching.includes(S)).length;
const hands = (t: ReturnType<typeof client>) => t.got.filter((m) => m.type === 'hands.changed').map((m) => m.version);

describe('realtime channel against the hub', () => {
  it('reconnects after the server closes, watches again and gets the notices', async () => {
    const t = client();
    await until('watching', async () => (await watchingNow()) === 1);
    server.rt.handsChanged(S);
    await until('first notice', () => hands(t).length === 1);

    await control(server, 'rt/close', { account: 'u-an', code: 1012, reason: 'restart' });
    await until('offline', () => t.status.at(-1) === false);
    await until('watching again', async () => (await watchingNow()) === 1);
    server.rt.handsChanged(S);
    await until('second notice', () => hands(t).length === 2);
    expect(t.status).toEqual([true, false, true]);
    expect((await conns()).map((v) => v.id)).toEqual([1, 2]);
  });

  it('drops a silent server 4 s after a probe with 4000 and comes back on a new connection', async () => {
    const t = client();
    await until('watching', async () => (await watchingNow()) === 1);
    await control(server, 'rt/silent', { on: true, account: 'u-an' });
    const from = Date.now();
    t.c.probe();
    await until('pong timeout', () => t.status.at(-1) === false, 6000);
    expect(Date.now() - from).toBeGreaterThanOrEqual(3_900);
    await until('the hub saw the close', async () => (await conns())[0]!.closed !== null);
    expect((await conns())[0]!.closed).toEqual({ code: 4000, reason: 'pong timeout', by: 'client' });
    await until('back', () => t.status.at(-1) === true);
    expect(t.c.isOnline()).toBe(true);
  }, 10_000);

  it('stops for good on 4401 with the revocation reason', async () => {
    const t = client();
    await until('online', () => t.c.isOnline());
    await control(server, 'rt/revoke', { token: AN, reason: 'password_reset' });
    await until('revoked', () => t.revoked.length > 0);
    expect(t.revoked).toEqual(['PASSWORD_RESET']);
    await sleep(1_500);
    expect((await conns()).length).toBe(1);
  });

  it('a sign-in the server no longer knows ends in the expired sign-out, without a reconnection', async () => {
    const t = client('seed.expired-long-ago');
    await until('refused', () => t.revoked.length > 0);
    expect([t.revoked, signOutReasonOf(t.revoked[0]!)]).toEqual([['SESSION_EXPIRED'], 'EXPIRED']);
    expect((await conns()).map((v) => v.closed?.code)).toEqual([4401]);
  });

  it('drops repeated versions, and after a server restart still takes the fresh ones', async () => {
    const t = client();
    await until('watching', async () => (await watchingNow()) === 1);
    for (let i = 0; i < 3; i++) server.rt.handsChanged(S);
    await until('three notices', () => hands(t).length === 3);
    const [v0] = hands(t) as [number];
    await control(server, 'rt/emit', { session: S, message: { type: 'hands.changed', version: v0 + 2 } });
    await control(server, 'rt/emit', { session: S, message: { type: 'hands.changed', version: v0 + 1 } });
    server.rt.handsChanged(S);
    await until('four notices', () => hands(t).length === 4);
    expect(hands(t)).toEqual([v0, v0 + 1, v0 + 2, v0 + 3]);

    // The client keeps its versions over the new connection; the server numbers on.
    await control(server, 'rt/restart', {});
    await until('watching after the restart', async () => (await watchingNow()) === 1);
    server.rt.handsChanged(S);
    await until('the first notice after the restart', () => hands(t).length === 5);
    expect(hands(t)[4]).toBeGreaterThan(v0 + 3);
  });
});
