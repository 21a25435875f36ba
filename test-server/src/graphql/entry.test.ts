// What a start of the client reads before its first screen: the session
// (or why there is none) and a subject's room entry by its link slug, in
// every state the demo school holds.

import { afterAll, describe, expect, it, vi } from 'vitest';
import { LOGIN, LOGOUT, ME, ROOM_ENTRY } from '../../../src/api';
import type { SchoolServer } from '../server';
import { control } from '../testing/harness';
import { useTestServer } from '../testing/use-server';
import { gql, ok, TEACHER } from './testing';

// The school's day decides which lesson is today's: start every reset at
// noon school time so the seed's "later today" and "ended today" stay today.
vi.useFakeTimers({ toFake: ['Date'], shouldAdvanceTime: true, now: new Date('2026-03-10T05:00:00Z') });
afterAll(() => {
  vi.useRealTimers();
});

let server: SchoolServer;
useTestServer((s) => (server = s));

const AN = 'seed.an';
const BINH = 'seed.binh';
const HOA = 'seed.mm-hoa';

async function tokenFor(accountId: string, deviceKey: string): Promise<string> {
  return (await control<{ token: string }>(server, 'tokens', { accountId, deviceKey })).token;
}

describe('the session read of a signed-out device', () => {
  it.each([
    ['USER_CHOICE'],
    ['LINK_SWITCH'],
    ['SESSION_ENDED'],
    ['SESSION_CANCELLED'],
    ['PASSWORD_RESET'],
    ['POLICY_REDUCED'],
    ['LOCKED'],
    ['EXPIRED'],
  ])('answers no session and the reason %s, by token and by device alone, never an error', async (reason) => {
    const token = await tokenFor('u-an', 'dev-an-mac');
    await control(server, 'rt/revoke', { token, reason });
    for (const caller of [{ token, device: 'dev-an-mac' }, { token }, { device: 'dev-an-mac' }]) {
      const a = await gql(server, ME, {}, caller);
      expect(a.errors).toBeUndefined();
      expect(a.data).toEqual({ me: null, signedOutReason: reason });
    }
  });

  it('answers LOGOUT after signing out', async () => {
    const token = await tokenFor('u-an', 'dev-an-mac');
    await ok(server, LOGOUT, {}, { token, device: 'dev-an-mac' });
    expect(await ok(server, ME, {}, { token, device: 'dev-an-mac' })).toEqual({ me: null, signedOutReason: 'LOGOUT' });
  });

  it.each([
    ['no token and no device', {}],
    ['a token the server never gave', { token: 'never-issued' }],
    ['a device that was never signed out', { device: 'dev-fresh' }],
  ])('answers no session and no reason for %s', async (_what, caller) => {
    const a = await gql(server, ME, {}, caller);
    expect(a.errors).toBeUndefined();
    expect(a.data).toEqual({ me: null, signedOutReason: null });
  });

  it('forgets a device reason after 10 minutes, and never tells one device about another', async () => {
    const token = await tokenFor('u-an', 'dev-an-mac');
    await control(server, 'rt/revoke', { token, reason: 'USER_CHOICE' });
    expect((await ok(server, ME, {}, { device: 'dev-an-ipad' })).signedOutReason).toBeNull();
    await control(server, 'clock', { advanceMs: 11 * 60_000 });
    expect(await ok(server, ME, {}, { device: 'dev-an-mac' })).toEqual({ me: null, signedOutReason: null });
  });

  it('answers the session and no reason for a live token', async () => {
    const a = await ok(server, ME, {}, { token: AN });
    expect(a.signedOutReason).toBeNull();
    expect(a.me).toMatchObject({ id: 'u-an', school: { code: 'hoasen' }, scopeSessionId: null });
  });
});

describe('room entry by link slug', () => {
  const entry = async (token: string, slug: string) => (await ok(server, ROOM_ENTRY, { slug }, { token })).roomEntry;

  it.each([
    ['toan-3a', AN, 'OPEN'],
    ['tieng-viet-3a', AN, 'NOT_YET'],
    ['tu-nhien-xa-hoi-3a', AN, 'ENDED'],
    ['am-nhac-3a', AN, 'NO_LESSON_TODAY'],
    ['mi-thuat-3a', AN, 'REMOVED'],
    ['mi-thuat-3a', BINH, 'OPEN'],
    ['tieng-anh-3a', AN, 'ROOM_LOCKED'],
    ['tieng-anh-3a', TEACHER, 'OPEN'],
  ])('%s for %s: %s', async (slug, token, state) => {
    const e = await entry(token, slug);
    expect(e).toMatchObject({ state, subjectId: expect.stringMatching(/^sub-/) });
    // The link route's notices name the subject and, before the lesson, its opening time.
    expect(e!.subjectName).not.toBe('');
    if (state === 'NOT_YET') expect(Date.parse(e!.opensAt!)).toBeGreaterThan(Date.now());
  });

  it('has no entry for a slug no subject has', async () => {
    expect(await entry(AN, 'khong-co-lop-nay')).toBeNull();
  });

  it('names the next lesson of a subject without one today', async () => {
    expect((await entry(AN, 'am-nhac-3a'))?.next).toMatchObject({ subjectId: 'sub-an-3a' });
  });

  it('refuses a subject of the other school as not in the class, for a student of that school', async () => {
    const me = await ok(server, ME, {}, { token: HOA });
    expect(me.me?.school).toEqual({ code: 'maimai', name: 'Trường Tiểu học Mai Mai' });
    const a = await gql(server, ROOM_ENTRY, { slug: 'toan-3a' }, { token: HOA });
    expect(a.errors?.[0]?.extensions).toMatchObject({ code: 'FORBIDDEN', reason: 'ROOM_FORBIDDEN' });
  });

  it('lets the second school sign its student in by its own code', async () => {
    const r = (
      await ok(
        server,
        LOGIN,
        { input: { username: 'hoa.pham', password: 'hoa12345', schoolCode: 'maimai', surface: 'CLASSROOM', client: 'APP', device: { label: 'Máy của Hoa', platform: 'MACOS' } } as never },
        { device: 'dev-hoa' },
      )
    ).login;
    expect(r.status).toBe('OK');
  });
});
