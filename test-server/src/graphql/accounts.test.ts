// Sign-in for every kind of account, the school's logo, the tickets'
// lifetime, the limits on tries, and signing out without a live token.

import { describe, expect, it } from 'vitest';
import { COMPLETE_FIRST_PASSWORD, LOGIN, LOGOUT, ME, MY_DAY, RESOLVE_DEVICE_LIMIT, SCHOOL_BY_CODE, type LoginInput } from '../../../src/api';
import type { SchoolServer } from '../server';
import { control } from '../testing/harness';
import { gql, ok } from './testing';
import { useTestServer } from '../testing/use-server';
import { NEW_PASSWORD_TRIES_MAX, SIGN_IN_BURST_MAX } from './auth';

let server: SchoolServer;
useTestServer((s) => (server = s));

const MAC = { label: 'MacBook', platform: 'MACOS' } as const;
const input = (username: string, password: string): LoginInput =>
  ({ username, password, schoolCode: 'hoasen', surface: 'CLASSROOM', client: 'APP', device: MAC }) as LoginInput;
const login = async (username: string, password: string, device = 'dev-new') =>
  (await ok(server, LOGIN, { input: input(username, password) }, { device })).login;
const complete = async (ticket: string, newPassword: string, device = 'dev-new') =>
  (await ok(server, COMPLETE_FIRST_PASSWORD, { input: { ticket, newPassword } }, { device })).completeFirstPasswordChange;

describe('accounts of every kind in the student application', () => {
  it.each([
    ['a student', 'an.nguyen', 'an123456', 'OK', 'STUDENT'],
    ['a parent', 'ph.tuan', 'TuanBo2024x', 'OK', 'PARENT'],
    ['a parent on the slip', 'ph.ha', 'phieu-ha-5', 'PASSWORD_CHANGE_REQUIRED', 'PARENT'],
    ['a teacher', 'gv.lan', 'LanDay2024x', 'APP_STUDENTS_ONLY', null],
    ['an assistant', 'tg.minh', 'MinhTro2024x', 'APP_STUDENTS_ONLY', null],
    ['school staff', 'nv.trang', 'TrangVP2024x', 'APP_STUDENTS_ONLY', null],
    ['a locked student, with the right password', 'giang.mai', 'giang123', 'INVALID_CREDENTIALS', null],
  ])('%s: %s', async (_who, username, password, status, kind) => {
    const r = await login(username, password);
    expect(r.status).toBe(status);
    expect(r.viewer?.kind ?? r.pendingAccount?.kind ?? null).toBe(kind);
    if (status === 'INVALID_CREDENTIALS') expect(r.message).toBe('Mã trường, tên đăng nhập hoặc mật khẩu chưa đúng.');
  });

  it('tells staff apart from teachers, and gives a parent a day without classes', async () => {
    expect((await ok(server, ME, {}, { token: 'seed.nv-trang' })).me?.kind).toBe('STAFF');
    expect((await ok(server, ME, {}, { token: 'seed.gv-lan' })).me?.kind).toBe('TEACHER');
    const day = (await ok(server, MY_DAY, {}, { token: 'seed.ph-tuan' })).myDay;
    expect(day).toMatchObject({ enrolled: false, lessons: [], next: null });
  });

  it('holds an adult on the slip to the adult rules, their name included', async () => {
    const t = (await login('ph.ha', 'phieu-ha-5')).passwordChangeTicket!;
    const refused = await complete(t, 'Le-Sang2024');
    expect(refused).toMatchObject({ status: 'INVALID_NEW_PASSWORD', sessionToken: null });
    expect(refused.fieldErrors.map((e) => e.code)).toEqual(['CONTAINS_NAME']);
    expect(refused.message).toBe(refused.fieldErrors[0]!.message);
    const r = await complete(t, 'Sangmai2024');
    expect(r.status).toBe('OK');
    expect((await ok(server, ME, {}, { token: r.sessionToken! })).me).toMatchObject({ id: 'u-ph-ha', kind: 'PARENT' });
  });
});

describe('the school logo', () => {
  it('is served by this server at the address the lookup gives', async () => {
    const school = (await ok(server, SCHOOL_BY_CODE, { code: 'hoasen' })).schoolByCode!;
    expect(school.logoUrl).toBe(`${server.url}/edu/schools/hoasen/logo`);
    const res = await fetch(school.logoUrl!);
    expect(res.status).toBe(200);
    expect(res.headers.get('content-type')).toBe('image/png');
    expect([...new Uint8Array(await res.arrayBuffer()).slice(0, 4)]).toEqual([0x89, 0x50, 0x4e, 0x47]);
  });

  it('is absent for a school without one, and never read outside its folder', async () => {
    expect((await ok(server, SCHOOL_BY_CODE, { code: 'maimai' })).schoolByCode?.logoUrl).toBeNull();
    expect((await fetch(`${server.url}/edu/schools/maimai/logo`)).status).toBe(404);
    const seed = (await import('../world')).loadSeed();
    seed.schools[0]!.logoFile = '../demo-school.json';
    await control(server, 'reset', { seed });
    expect((await fetch(`${server.url}/edu/schools/hoasen/logo`)).status).toBe(404);
  });
});

describe('ticket lifetime', () => {
  const slipTicket = async () => (await login('dung.vo', 'phieu-dung-7')).passwordChangeTicket!;

  it.each([
    ['a shortened ticket has run out', 30_000, 31_000, 'TICKET_EXPIRED'],
    ['a shortened ticket still holds', 30_000, 29_000, 'OK'],
    ['a lengthened ticket outlives five minutes', 20 * 60_000, 6 * 60_000, 'OK'],
  ])('%s', async (_what, lifetimeMs, afterMs, status) => {
    await control(server, 'tickets', { lifetimeMs });
    const t = await slipTicket();
    await control(server, 'clock', { advanceMs: afterMs });
    expect((await complete(t, 'dung2024moi')).status).toBe(status);
  });

  it('is five minutes again after a reset, and refuses a lifetime that is no time', async () => {
    await control(server, 'tickets', { lifetimeMs: 1000 });
    await control(server, 'reset', {});
    expect(await (await fetch(`${server.url}/__test/tickets`)).json()).toEqual({ lifetimeMs: 5 * 60_000 });
    const bad = await fetch(`${server.url}/__test/tickets`, { method: 'POST', body: JSON.stringify({ lifetimeMs: 0 }) });
    expect(bad.status).toBe(400);
  });

  it('lets a device-limit ticket run out as well', async () => {
    const dl = (await login('chi.le', 'chi12345', 'dev-chi-new')).deviceLimit!;
    await control(server, 'clock', { advanceMs: 5 * 60_000 + 1 });
    const r = (await ok(server, RESOLVE_DEVICE_LIMIT, { ticket: dl.ticket, deviceId: dl.others[0]!.id }, { device: 'dev-chi-new' })).resolveDeviceLimit;
    expect(r).toMatchObject({ status: 'TICKET_EXPIRED', sessionToken: null });
    // Nothing was signed out on the way.
    expect(server.world.devices.get(dl.others[0]!.id)?.signedIn).toBe(true);
  });

  it('is good only on the device it was given to', async () => {
    const pw = (await login('dung.vo', 'phieu-dung-7', 'dev-dung')).passwordChangeTicket!;
    expect((await complete(pw, 'dung2024moi', 'dev-khac')).status).toBe('TICKET_EXPIRED');
    expect((await complete(pw, 'dung2024moi', 'dev-dung')).status).toBe('OK');

    const dl = (await login('chi.le', 'chi12345', 'dev-chi-new')).deviceLimit!;
    const elsewhere = (await ok(server, RESOLVE_DEVICE_LIMIT, { ticket: dl.ticket, deviceId: dl.others[0]!.id }, { device: 'dev-khac' })).resolveDeviceLimit;
    expect(elsewhere).toMatchObject({ status: 'TICKET_EXPIRED', sessionToken: null });
    expect(server.world.devices.get(dl.others[0]!.id)?.signedIn).toBe(true);
  });

  it('gives the current device a UUIDv7 id stamped with the time it was first seen', async () => {
    const dl = (await login('chi.le', 'chi12345', 'dev-chi-new')).deviceLimit!;
    const id = [...server.world.devices.values()].find((d) => d.key === 'dev-chi-new')!.id;
    expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    const ms = parseInt(id.replace(/-/g, '').slice(0, 12), 16);
    expect(Math.abs(ms - server.clock.now())).toBeLessThan(5000);
    expect(dl.others.map((d) => d.id)).toEqual([...dl.others.map((d) => d.id)].sort());
  });
});

describe('limits on tries', () => {
  it('answers RATE_LIMITED once a ticket took too many refused passwords, even to a good one', async () => {
    const t = (await login('dung.vo', 'phieu-dung-7')).passwordChangeTicket!;
    for (let i = 0; i < NEW_PASSWORD_TRIES_MAX; i++) expect((await complete(t, 'ngan')).status).toBe('INVALID_NEW_PASSWORD');
    const r = await complete(t, 'dung2024moi');
    expect(r).toMatchObject({ status: 'RATE_LIMITED', message: 'Đã thử quá nhiều lần. Chờ ít phút rồi thử lại.', sessionToken: null });
  });

  it('refuses a device key that floods sign-ins, whatever account it tries, and no other device', async () => {
    for (let i = 0; i < SIGN_IN_BURST_MAX; i++) await login(i % 2 ? 'an.nguyen' : 'binh.tran', 'sai-mat-khau-' + i, 'dev-flood');
    const a = await gql(server, LOGIN, { input: input('chi.le', 'chi12345') }, { device: 'dev-flood' });
    expect(a.data).toBeNull();
    expect(a.errors![0]).toMatchObject({ message: 'Đã thử quá nhiều lần. Chờ ít phút rồi thử lại.', extensions: { code: 'RATE_LIMITED' } });
    expect((await login('chi.le', 'chi12345', 'dev-chi-ipad')).status).toBe('OK');
    // A minute later the device may try again.
    await control(server, 'clock', { advanceMs: 61_000 });
    expect((await login('khoa.ho', 'khoa1234', 'dev-flood')).status).toBe('OK');
  });
});

describe('logout without a live token', () => {
  it.each([
    ['no token', null, undefined],
    ['a token the server never gave', 'khong-phai-token', 'SESSION_EXPIRED'],
  ])('with %s is refused UNAUTHENTICATED and revokes nothing', async (_what, token, reason) => {
    const before = [...server.world.tokens.values()].filter((t) => t.revoked).length;
    const a = await gql(server, LOGOUT, {}, { token });
    expect(a.errors![0]!.extensions).toEqual({ code: 'UNAUTHENTICATED', ...(reason ? { reason } : {}) });
    expect([...server.world.tokens.values()].filter((t) => t.revoked).length).toBe(before);
    expect((await ok(server, ME, {}, { token: 'seed.an' })).me?.id).toBe('u-an');
  });
});
