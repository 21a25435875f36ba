import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SchoolServer } from '../server';
import { control, sleep, testServer } from '../testing/harness';
import { RtTestClient } from '../testing/rt-client';
import { loadSeed, type Seed } from '../world';
import type { RtHub } from './hub';

const S = 'ses-toan-12';
const AN = 'seed.an';
const BINH = 'seed.binh';
const TEACHER = 'seed.gv-lan';
/** A student of the school outside the class. */
const EM = 'seed.em';

function seedWithOutsider(): Seed {
  const seed = loadSeed();
  seed.accounts.push({ id: 'u-em', schoolId: 'sch-hoasen', role: 'STUDENT', username: 'em.ho', displayName: 'Hồ Em', givenName: 'Em' });
  seed.tokens.push({ token: EM, accountId: 'u-em' });
  return seed;
}

let server: SchoolServer;
const open: RtTestClient[] = [];

async function connect(token: string | null, protocols?: string[]) {
  const c = await RtTestClient.open(server.url, { token, protocols });
  open.push(c);
  return c;
}

async function watching(token: string, caps: string[] = []) {
  const c = await RtTestClient.watching(server.url, token, S, caps);
  open.push(c);
  return c;
}

async function tokenFor(accountId: string, deviceKey?: string): Promise<string> {
  return (await control<{ token: string }>(server, 'tokens', { accountId, deviceKey })).token;
}

/** Lets frames in flight arrive. */
const settle = () => sleep(60);

beforeAll(async () => {
  server = await testServer();
});

afterAll(async () => {
  await server.close();
});

beforeEach(async () => {
  for (const c of open.splice(0)) c.close();
  await control(server, 'reset', { seed: seedWithOutsider() });
});

describe('handshake', () => {
  it('selects moravine.rt.v1, never echoes the bearer protocol, and reports the bus at once', async () => {
    const key = 'dev-an-1';
    const c = await connect(await tokenFor('u-an', key));
    expect(c.protocol).toBe('moravine.rt.v1');
    expect(await c.next('bus.status')).toEqual({ type: 'bus.status', ok: true });
    const [view] = await control<Record<string, unknown>[]>(server, 'rt/connections');
    expect(view).toMatchObject({ account: 'u-an', role: 'STUDENT', device: key, protocols: ['bearer.<token>', 'moravine.rt.v1'] });
  });

  it('refuses an upgrade that does not offer moravine.rt.v1', async () => {
    await expect(connect(AN, [`bearer.${AN}`, 'moravine.collab.v1'])).rejects.toThrow('upgrade refused: 400');
  });

  it.each([
    ['no token', null, undefined, 'UNAUTHENTICATED'],
    ['an unknown token, as an expired one', 'seed.nobody', undefined, 'SESSION_EXPIRED'],
    ['a token revoked with a reason', AN, 'PASSWORD_RESET', 'SESSION_REVOKED:PASSWORD_RESET'],
    ['a token revoked without one', AN, null, 'SESSION_REVOKED'],
  ])('closes %s with 4401 %s', async (_what, token, revokedFor, reason) => {
    if (revokedFor !== undefined) await control(server, 'rt/revoke', { token, ...(revokedFor ? { reason: revokedFor } : {}) });
    const c = await connect(token);
    expect(await c.whenClosed()).toEqual({ code: 4401, reason });
    expect(c.all('bus.status')).toEqual([]);
  });

  it('tells a connected device its sign-in was revoked, then closes it 4401', async () => {
    const an = await watching(AN);
    const binh = await watching(BINH);
    await control(server, 'rt/revoke', { token: AN, reason: 'POLICY_REDUCED' });
    expect(await an.next('session.revoked')).toEqual({ type: 'session.revoked', reason: 'POLICY_REDUCED' });
    expect(await an.whenClosed()).toEqual({ code: 4401, reason: 'SESSION_REVOKED:POLICY_REDUCED' });
    await settle();
    expect(binh.closed).toBeNull();
  });
});

describe('watch', () => {
  it.each([
    ['a student of the class', AN, { type: 'watch', session_id: S, caps: [] }, { type: 'watching', session_id: S }],
    ['the teacher', TEACHER, { type: 'watch', session_id: S }, { type: 'watching', session_id: S }],
    ['a student outside the class', EM, { type: 'watch', session_id: S }, { type: 'error', code: 'FORBIDDEN', session_id: S }],
    ['an unknown session', AN, { type: 'watch', session_id: 'ses-x' }, { type: 'error', code: 'NOT_FOUND', session_id: 'ses-x' }],
    ['a frame named by another key', AN, { kind: 'watch', session_id: S }, { type: 'error', code: 'BAD_REQUEST' }],
    ['a watch without a session', AN, { type: 'watch' }, { type: 'error', code: 'BAD_REQUEST' }],
    ['text that is not JSON', AN, 'watch ses-toan-12', { type: 'error', code: 'BAD_REQUEST' }],
  ])('%s', async (_what, token, frame, answer) => {
    const c = await connect(token);
    await c.next('bus.status');
    c.send(frame);
    const got = await c.next(answer.type);
    expect(got).toEqual(answer);
    const [view] = await control<{ watching: string[] }[]>(server, 'rt/connections');
    expect(view!.watching).toEqual(answer.type === 'watching' ? [S] : []);
  });

  it('unwatch ends the session notices; the connection still gets its own', async () => {
    const an = await watching(AN);
    an.send({ type: 'unwatch', session_id: S });
    await settle();
    server.rt.handsChanged(S);
    server.rt.notifyAccount('u-an', 'mic.muted', { session_id: S });
    await an.next('mic.muted');
    expect(an.all('hands.changed')).toEqual([]);
  });
});

describe('fan-out', () => {
  async function room() {
    const tokenAn2 = await tokenFor('u-an', 'dev-an-2');
    const c = {
      an: await watching(AN),
      an2: await connect(tokenAn2), // An's other device, on the home screen
      binh: await watching(BINH),
      teacher: await watching(TEACHER),
    };
    await c.an2.next('bus.status');
    return { ...c, tokenAn2 };
  }

  type Room = Awaited<ReturnType<typeof room>>;
  const who = async (r: Room, type: string) => {
    await settle();
    return (['an', 'an2', 'binh', 'teacher'] as const).filter((k) => r[k].all(type).length > 0);
  };

  it.each([
    ['session: its watchers', (hub: RtHub) => hub.handsChanged(S), 'hands.changed', ['an', 'binh', 'teacher']],
    ['reaction: its watchers', (hub: RtHub) => hub.reaction(S, 'u-binh', '👍'), 'reaction', ['an', 'binh', 'teacher']],
    ['session ended: its watchers', (hub: RtHub) => hub.sessionEnded(S, 'TEACHER'), 'session.ended', ['an', 'binh', 'teacher']],
    ['staff-only notice: staff', (hub: RtHub) => hub.notifySession(S, 'lobby.changed'), 'lobby.changed', ['teacher']],
    ['account: every device of it', (hub: RtHub) => hub.participantRemoved(S, 'u-an', 'rm-1'), 'participant.removed', ['an', 'an2']],
    ['device key: that device only', (hub: RtHub) => hub.admitted(S, { device: 'dev-an-2' }, 'e-1'), 'admitted', ['an2']],
    ['token: that sign-in only', (hub: RtHub) => hub.deviceSuperseded(S, { token: AN }, 'Máy của An'), 'device.superseded', ['an']],
  ] as const)('%s', async (_what, notify, type, expected) => {
    const r = await room();
    notify(server.rt);
    expect(await who(r, type)).toEqual(expected);
  });

  it('control emit reaches any target, with any message and, if asked, a staff-only one to students', async () => {
    const r = await room();
    const emit = (body: unknown) => control<{ delivered: number; version: number | null }>(server, 'rt/emit', body);
    const sent = await emit({ account: 'u-binh', message: { type: 'lobby.changed', session_id: S }, anyAudience: true });
    expect(sent).toEqual({ delivered: 1, version: expect.any(Number) });
    expect(await emit({ token: r.tokenAn2, message: { type: 'later.feature', x: 1 } })).toEqual({ delivered: 1, version: null });
    await settle();
    expect(r.binh.all('lobby.changed')).toEqual([{ type: 'lobby.changed', session_id: S, version: sent.version }]);
    expect(r.an2.all('later.feature')).toEqual([{ type: 'later.feature', x: 1 }]);
  });

  it('numbers a session strictly upwards whoever a notice goes to, and on past a restart', async () => {
    const r = await room();
    server.rt.handsChanged(S);
    server.rt.notifyAccount('u-an', 'mic.muted', { session_id: S });
    server.rt.admitted(S, { token: BINH }, 'e-2');
    server.rt.notifySession(S, 'stage.changed', { parts: ['board'] });
    server.rt.notifyAccount('u-an', 'hands.changed', { session_id: S }, { version: null });
    await settle();
    const versions = r.an.messages.filter((m) => m.session_id === S && m.type !== 'watching').map((m) => [m.type, m.version]);
    const v0 = versions[0]![1] as number;
    // Seeded from the start time, as a real backend's are.
    expect(v0).toBeGreaterThan(1_000_000_000_000);
    expect(versions).toEqual([
      ['hands.changed', v0],
      ['mic.muted', v0 + 1],
      ['stage.changed', v0 + 3],
      ['hands.changed', undefined],
    ]);
    expect(r.binh.all('admitted')).toEqual([{ type: 'admitted', session_id: S, entry_id: 'e-2', version: v0 + 2 }]);

    expect(await control(server, 'rt/restart', {})).toEqual({ closed: 4 });
    expect(await r.an.whenClosed()).toEqual({ code: 1012, reason: 'restart' });
    const again = await watching(AN);
    server.rt.handsChanged(S);
    // A client that kept its versions across the restart must not take this for stale.
    expect((await again.next('hands.changed')).version).toBeGreaterThan(v0 + 3);
  });

  it('sends chat bodies only to connections that asked for them', async () => {
    const withBodies = await watching(AN, ['chat.message']);
    const without = await watching(BINH);
    const message = { id: 'm-1', seq: 9, kind: 'CLASS', body: 'Chào cả lớp' };
    server.rt.notifySession(S, 'chat.posted', { seq: 9, kind: 'CLASS', message });
    expect(await withBodies.next('chat.message')).toEqual({ type: 'chat.message', session_id: S, version: expect.any(Number), seq: 9, kind: 'CLASS', message });
    expect(await without.next('chat.posted')).toEqual({ type: 'chat.posted', session_id: S, version: expect.any(Number), seq: 9, kind: 'CLASS' });
    expect([withBodies.all('chat.posted'), without.all('chat.message')]).toEqual([[], []]);
  });
});

describe('liveness and control', () => {
  it('answers ping with pong and the bus health; a bus change goes to everyone, and to new connections first', async () => {
    const an = await watching(AN);
    an.send({ type: 'ping' });
    expect(await an.next('pong')).toEqual({ type: 'pong', bus_ok: true });
    await control(server, 'rt/bus', { ok: false });
    expect((await an.next('bus.status', 1000)).ok).toBe(true);
    expect(await an.next('bus.status')).toEqual({ type: 'bus.status', ok: false });
    an.send({ type: 'ping' });
    expect(await an.next('pong')).toEqual({ type: 'pong', bus_ok: false });
    const later = await connect(BINH);
    expect(await later.next('bus.status')).toEqual({ type: 'bus.status', ok: false });
  });

  it('a silent connection gets nothing, pongs included, while the others are answered', async () => {
    const an = await watching(AN);
    const binh = await watching(BINH);
    const [, conn] = await control<{ id: number }[]>(server, 'rt/connections');
    expect(await control(server, 'rt/silent', { on: true, conn: conn!.id })).toEqual({ connections: 1 });
    binh.send({ type: 'ping' });
    an.send({ type: 'ping' });
    server.rt.handsChanged(S);
    await an.next('pong');
    await settle();
    expect(binh.messages.filter((m) => m.type !== 'bus.status' && m.type !== 'watching')).toEqual([]);
    await control(server, 'rt/silent', { on: false, conn: conn!.id });
    binh.send({ type: 'ping' });
    await binh.next('pong');
  });

  it('silence without a target holds the whole hub, new connections too, until the restart', async () => {
    await control(server, 'rt/silent', { on: true });
    const c = await connect(AN);
    c.send({ type: 'ping' });
    await settle();
    expect(c.messages).toEqual([]);
    await control(server, 'rt/restart', {});
    const d = await connect(AN);
    await d.next('bus.status');
  });

  it('closes a connection whose frame it fails on with 1011 and goes on with the others', async () => {
    const binh = await watching(BINH);
    const an = await connect(AN);
    await an.next('bus.status');
    vi.spyOn(server.world, 'subjectOfSession').mockImplementationOnce(() => {
      throw new Error('boom');
    });
    an.send({ type: 'watch', session_id: S });
    expect(await an.whenClosed()).toEqual({ code: 1011, reason: 'internal error' });
    binh.send({ type: 'ping' });
    await binh.next('pong');
    server.rt.handsChanged(S);
    await binh.next('hands.changed');
  });

  it('closes the matching connections with the given code and reason', async () => {
    const an = await watching(AN);
    const binh = await watching(BINH);
    expect(await control(server, 'rt/close', { account: 'u-an', code: 4401, reason: 'SESSION_EXPIRED' })).toEqual({ closed: 1 });
    expect(await an.whenClosed()).toEqual({ code: 4401, reason: 'SESSION_EXPIRED' });
    expect(binh.closed).toBeNull();
  });

  it('shows what each connection sent and was sent', async () => {
    const an = await watching(AN, ['chat.message']);
    an.send({ type: 'ping' });
    an.send({ type: 'bye' });
    await settle();
    const [list] = await control<{ id: number }[]>(server, 'rt/connections');
    const view = await control<{ received: { frame: unknown }[]; sent: { message: { type: string } }[]; saidBye: boolean; caps: string[] }>(
      server,
      `rt/connections/${list!.id}`,
    );
    expect(view.received.map((r) => r.frame)).toEqual([{ type: 'watch', session_id: S, caps: ['chat.message'] }, { type: 'ping' }, { type: 'bye' }]);
    expect(view.sent.map((s) => s.message.type)).toEqual(['bus.status', 'watching', 'pong']);
    expect([view.saidBye, view.caps]).toEqual([true, ['chat.message']]);
  });
});
