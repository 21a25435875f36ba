// Every road into a session: password, first own password, the device
// limit, signing out, and join links; over HTTP with the client's documents.

import { describe, expect, it } from 'vitest';
import {
  COMPLETE_FIRST_PASSWORD,
  JOIN_LINK_STATUS,
  LOGIN,
  LOGOUT,
  ME,
  MY_DAY,
  REDEEM_JOIN_LINK,
  RESOLVE_DEVICE_LIMIT,
  SCHOOL_BY_CODE,
  SCHOOL_BY_HOST,
  CLASS_SESSION,
  type LoginInput,
} from '../../../src/api';
import type { SchoolServer } from '../server';
import { CollabClient } from '../testing/collab-client';
import { control } from '../testing/harness';
import { RtTestClient } from '../testing/rt-client';
import { gql, ok } from './testing';
import { useTestServer } from '../testing/use-server';

let server: SchoolServer;
const sockets: { close(): void }[] = [];

useTestServer((s) => (server = s), {}, () => {
  for (const s of sockets.splice(0)) s.close();
});

const MAC = { label: 'MacBook của em', platform: 'MACOS' } as const;

function input(username: string, password: string, more: Partial<LoginInput> = {}): LoginInput {
  return { username, password, schoolCode: 'hoasen', surface: 'CLASSROOM', client: 'APP', device: MAC, ...more } as LoginInput;
}

const login = async (i: LoginInput, device: string | null = 'dev-new', headers?: Record<string, string>) =>
  (await ok(server, LOGIN, { input: i }, { device, headers })).login;

async function meOf(token: string) {
  return (await gql(server, ME, {}, { token })).data?.me ?? null;
}

describe('login', () => {
  it.each([
    ['the right password', 'OK', input(' An.Nguyen ', 'an123456')],
    ['a wrong password', 'INVALID_CREDENTIALS', input('an.nguyen', 'an12345')],
    ['an unknown school', 'INVALID_CREDENTIALS', input('an.nguyen', 'an123456', { schoolCode: 'maimai' })],
    ['a teacher in the student application', 'APP_STUDENTS_ONLY', input('gv.lan', 'LanDay2024x')],
    ['a student on the web classroom', 'STUDENT_USE_APP', input('an.nguyen', 'an123456', { client: 'WEB' })],
    ['a student on the console', 'NOT_CONSOLE_ACCOUNT', input('an.nguyen', 'an123456', { surface: null, device: null })],
    ['the slip password', 'PASSWORD_CHANGE_REQUIRED', input('dung.vo', 'phieu-dung-7')],
    ['a third device while two are signed in', 'DEVICE_LIMIT_REACHED', input('chi.le', 'chi12345')],
  ])('%s: %s', async (_what, status, i) => {
    const r = await login(i);
    expect(r.status).toBe(status);
    expect(r.sessionToken !== null).toBe(status === 'OK');
    expect(r.viewer !== null).toBe(status === 'OK');
  });

  it('gives a token that signs in, on every channel, and only characters a subprotocol carries', async () => {
    const r = await login(input('an.nguyen', 'an123456'));
    expect(r.sessionToken).toMatch(/^[!#$%&'*+\-.^_`|~0-9A-Za-z]+$/);
    expect(await meOf(r.sessionToken!)).toMatchObject({ id: 'u-an', kind: 'STUDENT', school: { code: 'hoasen' }, scopeSessionId: null });
    const rt = await RtTestClient.open(server.url, { token: r.sessionToken });
    sockets.push(rt);
    expect((await rt.next('bus.status')).ok).toBe(true);
  });

  it('takes the school from the web address when no code is typed', async () => {
    const r = await login(input('an.nguyen', 'an123456', { schoolCode: null }), 'dev-new', { 'X-Forwarded-Host': 'hoasen.moravine.test' });
    expect(r.status).toBe('OK');
  });

  it('refuses a class sign-in that cannot be counted as a device', async () => {
    const noDevice = await gql(server, LOGIN, { input: input('an.nguyen', 'an123456', { device: null }) }, { device: 'dev-new' });
    const noKey = await gql(server, LOGIN, { input: input('an.nguyen', 'an123456') });
    for (const a of [noDevice, noKey]) expect(a.errors![0]!.extensions).toEqual({ code: 'BAD_REQUEST' });
  });

  it('answers RATE_LIMITED after five failures, even to the right password', async () => {
    for (let i = 0; i < 5; i++) expect((await login(input('binh.tran', 'sai'))).status).toBe('INVALID_CREDENTIALS');
    expect((await login(input('binh.tran', 'binh1234'))).status).toBe('RATE_LIMITED');
    expect((await login(input('an.nguyen', 'an123456'))).status).toBe('OK');
  });
});

describe('first own password', () => {
  async function ticket() {
    const r = await login(input('dung.vo', 'phieu-dung-7'));
    expect(r.pendingAccount).toEqual({ fullName: 'Võ Tiến Dũng', givenName: 'Dũng', kind: 'STUDENT' });
    return r.passwordChangeTicket!;
  }
  const complete = async (t: string, newPassword: string) =>
    (await ok(server, COMPLETE_FIRST_PASSWORD, { input: { ticket: t, newPassword } }, { device: 'dev-new' })).completeFirstPasswordChange;

  it.each([
    ['too short', 'abc1234', ['TOO_SHORT']],
    ['letters only', 'abcdefghij', ['LETTER_AND_DIGIT']],
    ['the slip password', 'phieu-dung-7', ['SAME_AS_SLIP']],
  ])('refuses a password that is %s, naming the rule', async (_what, pw, codes) => {
    const r = await complete(await ticket(), pw);
    expect(r.status).toBe('INVALID_NEW_PASSWORD');
    expect(r.fieldErrors.map((e) => [e.field, e.code])).toEqual(codes.map((c) => ['newPassword', c]));
  });

  it('signs in with the new password, which then replaces the slip', async () => {
    const t = await ticket();
    const r = await complete(t, 'dung2024moi');
    expect(r.status).toBe('OK');
    expect(await meOf(r.sessionToken!)).toMatchObject({ id: 'u-dung' });
    expect((await complete(t, 'dung2024moi')).status).toBe('TICKET_EXPIRED');
    expect((await login(input('dung.vo', 'phieu-dung-7'))).status).toBe('INVALID_CREDENTIALS');
    expect((await login(input('dung.vo', 'dung2024moi'), 'dev-other')).status).toBe('OK');
  });

  it('lets the ticket expire after five minutes', async () => {
    const t = await ticket();
    await control(server, 'clock', { advanceMs: 5 * 60_000 + 1 });
    expect((await complete(t, 'dung2024moi')).status).toBe('TICKET_EXPIRED');
  });
});

describe('device limit', () => {
  it('lists the other devices in creation order, signs the chosen one out and goes on', async () => {
    // Chi signs in on her iPad (a device she already uses), then on a new one.
    const onIpad = await login(input('chi.le', 'chi12345', { device: { label: 'iPad của Chi', platform: 'IPADOS' } }), 'dev-chi-ipad');
    expect(onIpad.status).toBe('OK');
    const ipadToken = onIpad.sessionToken!;
    const rt = await RtTestClient.open(server.url, { token: ipadToken });
    const board = await CollabClient.greeted(server.url, ipadToken, 'brd-lop-toan-12');
    sockets.push(rt, board.client);

    const limited = await login(input('chi.le', 'chi12345'), 'dev-chi-new');
    expect(limited.status).toBe('DEVICE_LIMIT_REACHED');
    const dl = limited.deviceLimit!;
    expect(dl.maxDevices).toBe(2);
    expect(dl.current).toMatchObject({ label: MAC.label, platform: 'MACOS', current: true });
    expect(dl.others.map((d) => [d.label, d.current])).toEqual([
      ['iPad của Chi', false],
      ['Máy tính ở nhà', false],
    ]);
    const ipad = dl.others[0]!;

    const r = (await ok(server, RESOLVE_DEVICE_LIMIT, { ticket: dl.ticket, deviceId: ipad.id }, { device: 'dev-chi-new' })).resolveDeviceLimit;
    expect(r.status).toBe('OK');
    expect(await meOf(r.sessionToken!)).toMatchObject({ id: 'u-chi' });

    // The iPad's sign-in is over, and it is told why on every road.
    expect((await rt.next('session.revoked')).reason).toBe('USER_CHOICE');
    expect(await rt.whenClosed()).toMatchObject({ code: 4401 });
    expect((await board.client.whenClosed()).code).toBe(4401);
    expect((await gql(server, MY_DAY, {}, { token: ipadToken })).errors![0]!.extensions).toEqual({
      code: 'UNAUTHENTICATED',
      reason: 'SESSION_REVOKED',
      revokedReason: 'USER_CHOICE',
    });
    expect((await ok(server, ME, {}, { device: 'dev-chi-ipad' })).signedOutReason).toBe('USER_CHOICE');
    expect((await ok(server, ME, {}, { device: 'dev-chi-home' })).signedOutReason).toBeNull();
  });

  it('answers a new list when another device got in meanwhile, and refuses a spent ticket or a device not on the list', async () => {
    const device = (label: string) => ({ device: { label, platform: 'WINDOWS' as const } });
    const limit = async (key: string) => (await login(input('chi.le', 'chi12345', device(key)), key)).deviceLimit!;
    const resolve = (ticket: string, deviceId: string, key: string) => gql(server, RESOLVE_DEVICE_LIMIT, { ticket, deviceId }, { device: key });
    const idOf = (dl: { others: { id: string; label: string }[] }, label: string) => dl.others.find((d) => d.label === label)!.id;

    const a = await limit('dev-a');
    // Meanwhile b takes the home computer's place and c the iPad's.
    const b = await limit('dev-b');
    expect((await resolve(b.ticket, idOf(b, 'Máy tính ở nhà'), 'dev-b')).data?.resolveDeviceLimit.status).toBe('OK');
    const c = await limit('dev-c');
    expect((await resolve(c.ticket, idOf(c, 'iPad của Chi'), 'dev-c')).data?.resolveDeviceLimit.status).toBe('OK');

    const again = (await resolve(a.ticket, idOf(a, 'iPad của Chi'), 'dev-a')).data!.resolveDeviceLimit;
    expect(again.status).toBe('DEVICE_LIMIT_REACHED');
    expect(again.deviceLimit!.others.map((d) => d.label)).toEqual(['dev-b', 'dev-c']);
    expect((await resolve(a.ticket, idOf(a, 'iPad của Chi'), 'dev-a')).data?.resolveDeviceLimit.status).toBe('TICKET_EXPIRED');

    await login(input('an.nguyen', 'an123456'), 'dev-an');
    const ansDevice = [...server.world.devices.values()].find((d) => d.accountId === 'u-an')!;
    for (const id of [ansDevice.id, 'no-such-device']) {
      expect((await resolve(again.deviceLimit!.ticket, id, 'dev-a')).errors![0]!.extensions).toEqual({ code: 'NOT_FOUND' });
    }
  });
});

describe('logout and the viewer', () => {
  it('signs the token out, closes its channels, and the device is told it was its own choice', async () => {
    const token = (await login(input('an.nguyen', 'an123456'), 'dev-an')).sessionToken!;
    const rt = await RtTestClient.open(server.url, { token });
    sockets.push(rt);
    expect((await ok(server, LOGOUT, {}, { token })).logout).toBe(true);
    expect(await rt.whenClosed()).toMatchObject({ code: 4401 });
    expect(await meOf(token)).toBeNull();
    expect((await ok(server, ME, {}, { token, device: 'dev-an' })).signedOutReason).toBe('LOGOUT');
    expect((await gql(server, LOGOUT, {}, { token })).errors![0]!.extensions).toMatchObject({ code: 'UNAUTHENTICATED' });
  });

  it('looks schools up by code (typed any way) and by address', async () => {
    expect((await ok(server, SCHOOL_BY_CODE, { code: ' HoaSen ' })).schoolByCode).toEqual({
      code: 'hoasen',
      name: 'Trường Tiểu học Hoa Sen',
      logoUrl: `${server.url}/edu/schools/hoasen/logo`,
    });
    expect((await ok(server, SCHOOL_BY_CODE, { code: 'khong-co' })).schoolByCode).toBeNull();
    const byHost = (host: string) => ok(server, SCHOOL_BY_HOST, {}, { headers: { 'X-Forwarded-Host': host } });
    expect((await byHost('maimai.moravine.test')).schoolByHost?.code).toBe('maimai');
    expect((await byHost('example.test')).schoolByHost).toBeNull();
  });
});

describe('join links', () => {
  it.each([
    ['s-binh-toan12-link-ok', 'OK'],
    ['s-dung-toan12-link-later', 'NOT_YET_VALID'],
    ['s-an-toan12-link-cancelled', 'CANCELLED'],
    ['s-an-toan11-link-ended', 'ENDED'],
    ['s-khong-co-lien-ket-nay', 'INVALID'],
    ['short', 'INVALID'],
  ])('%s is %s', async (token, state) => {
    const s = (await ok(server, JOIN_LINK_STATUS, { token })).joinLinkStatus;
    expect(s.state).toBe(state);
    expect(s.validFrom !== null).toBe(state === 'NOT_YET_VALID');
  });

  it.each([
    ['s-dung-toan12-link-later', 'FORBIDDEN', 'LINK_NOT_YET_VALID', true],
    ['s-an-toan12-link-cancelled', 'FORBIDDEN', 'LINK_REVOKED', true],
    ['s-an-toan11-link-ended', 'FORBIDDEN', 'LINK_EXPIRED', true],
    ['s-khong-co-lien-ket-nay', 'NOT_FOUND', 'LINK_INVALID', false],
  ])('redeeming %s is refused %s %s', async (token, code, reason, withTarget) => {
    const e = (await gql(server, REDEEM_JOIN_LINK, { token, device: MAC }, { device: 'dev-x' })).errors![0]!;
    expect(e.extensions).toMatchObject({ code, reason });
    expect('target' in e.extensions!).toBe(withTarget);
    if (withTarget) expect(e.extensions!.target).toMatchObject({ subjectName: 'Toán', className: '3A', role: 'STUDENT' });
  });

  it('signs in for that one lesson, replacing and revoking the machine’s earlier sign-in', async () => {
    const rt = await RtTestClient.open(server.url, { token: 'seed.an' });
    sockets.push(rt);
    const r = (await ok(server, REDEEM_JOIN_LINK, { token: 's-binh-toan12-link-ok', device: MAC }, { token: 'seed.an', device: 'dev-shared' })).redeemJoinLink;
    expect(r).toMatchObject({
      destination: 'LOBBY',
      reused: false,
      replacedFullName: 'Nguyễn Văn An',
      target: { sessionId: 'ses-toan-12', subjectId: 'sub-toan-3a', role: 'STUDENT', title: 'Phép nhân trong phạm vi 100' },
      viewer: { id: 'u-binh' },
    });
    expect((await rt.next('session.revoked')).reason).toBe('LINK_SWITCH');
    const token = r.sessionToken!;
    expect(await meOf(token)).toMatchObject({ id: 'u-binh', scopeSessionId: 'ses-toan-12' });
    expect((await gql(server, CLASS_SESSION, { id: 'ses-toan-12' }, { token })).data?.classSession?.id).toBe('ses-toan-12');
    expect((await gql(server, CLASS_SESSION, { id: 'ses-toan-11' }, { token })).errors![0]!.extensions).toEqual({
      code: 'FORBIDDEN',
      reason: 'SCOPE_SESSION_MISMATCH',
    });
    const day = (await ok(server, MY_DAY, {}, { token })).myDay;
    expect(day.lessons.map((l) => l.entry.sessionId)).toEqual(['ses-toan-12']);
    const again = (await ok(server, REDEEM_JOIN_LINK, { token: 's-binh-toan12-link-ok', device: MAC }, { device: 'dev-other' })).redeemJoinLink;
    expect(again).toMatchObject({ reused: true, replacedFullName: null });
  });
});
