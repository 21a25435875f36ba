// Entering and running a class over GraphQL, and the realtime notices the
// operations cause reaching the connections that watch.

import { describe, expect, it } from 'vitest';
import {
  CLASS_SESSION,
  END_SESSION,
  JOIN_LOBBY,
  JOIN_SESSION,
  LEAVE_LOBBY,
  LEAVE_SESSION,
  LOBBY,
  LOWER_HAND,
  PIN_HAND,
  RAISE_HAND,
  RAISED_HANDS,
  REDEEM_JOIN_LINK,
  REPORT_FOCUS_STATE,
  ROOM_ENTRY,
  ROSTER,
  SEND_REACTION,
  BOARD,
  ADMIT,
} from '../../../src/api';
import type { SchoolServer } from '../server';
import { CollabClient } from '../testing/collab-client';
import { control } from '../testing/harness';
import { RtTestClient } from '../testing/rt-client';
import { loadSeed, type Seed } from '../world';
import { gql, ok, seat, SESSION, SUBJECT, TEACHER } from './testing';
import { useTestServer } from '../testing/use-server';

const AN = 'seed.an';
const BINH = 'seed.binh';
let server: SchoolServer;
const sockets: { close(): void }[] = [];

useTestServer((s) => (server = s), {}, () => {
  for (const s of sockets.splice(0)) s.close();
});

async function watching(token: string) {
  const c = await RtTestClient.watching(server.url, token, SESSION);
  sockets.push(c);
  return c;
}

/** Types of the notices the server sent on a sign-in's realtime connections (its own record, not timing). */
function sentTo(token: string): string[] {
  return server.rt
    .connections()
    .filter((c) => c.token === token)
    .flatMap((c) => c.sent.map((s) => String(s.message.type)));
}

const join = (token: string, device: string, more: Record<string, unknown> = {}) =>
  ok(server, JOIN_SESSION, { subjectId: SUBJECT, ...more }, { token, device }).then((d) => d.joinClassSession);

// School noon: lessons laid out "later today" stay later today whatever the hour of the run.
const SCHOOL_NOON = Date.parse('2026-03-10T05:00:00Z');

async function reseed(change: (seed: Seed) => void) {
  const seed = loadSeed();
  change(seed);
  await control(server, 'reset', { seed, now: SCHOOL_NOON });
}

describe('the lobby', () => {
  it('holds a student until the teacher admits them; the admission reaches only the sign-in that asked', async () => {
    const an = await watching(AN);
    await watching(BINH);
    const teacher = await watching(TEACHER);

    expect((await join(AN, 'dev-an')).outcome).toBe('NEEDS_LOBBY');
    const asked = (await ok(server, JOIN_LOBBY, { subjectId: SUBJECT }, { token: AN, device: 'dev-an' })).joinLobby;
    expect(asked).toMatchObject({ state: 'OPEN', entry: { status: 'WAITING', reason: 'FIRST' }, session: { id: SESSION, waitingCount: 2 } });
    const entry = asked.entry!;
    await teacher.next('lobby.changed');
    const again = (await ok(server, JOIN_LOBBY, { subjectId: SUBJECT }, { token: AN, device: 'dev-an' })).joinLobby;
    expect(again.entry!.id).toBe(entry.id);

    const lobby = (await ok(server, LOBBY, { sessionId: SESSION }, { token: TEACHER })).lobby;
    expect(lobby.map((e) => [e.account.id, e.status])).toEqual([
      ['u-chi', 'WAITING'],
      ['u-an', 'WAITING'],
    ]);

    const admitted = (await ok(server, ADMIT, { sessionId: SESSION, entryIds: [entry.id, 'lob-nope'] }, { token: TEACHER })).admitFromLobby;
    expect(admitted).toEqual({ admittedEntryIds: [entry.id], waiting: 1 });
    expect(await an.next('admitted')).toMatchObject({ session_id: SESSION, entry_id: entry.id, version: expect.any(Number) });
    expect(sentTo(BINH)).not.toContain('admitted');
    expect(sentTo(AN)).not.toContain('lobby.changed');

    const seated = await join(AN, 'dev-an');
    expect(seated).toMatchObject({
      outcome: 'TOKEN',
      role: 'STUDENT',
      roomKind: 'MAIN',
      token: { room: SESSION, participantId: 'u-an', startMuted: true },
      session: { id: SESSION, inRoomStudents: 1, waitingCount: 1 },
    });
    expect(seated.rejoinToken).toBeTruthy();
    await teacher.next('roster.changed');
    const roster = (await ok(server, ROSTER, { sessionId: SESSION }, { token: TEACHER })).classRoster;
    expect(roster.counts).toEqual({ inRoom: 1, notJoined: 2, left: 0, waiting: 1, total: 4 });
    expect(roster.items.find((i) => i.account.id === 'u-chi')).toMatchObject({ state: 'WAITING', lobbyEntryId: 'lob-chi-1' });
  });

  it('gives a place back when the student leaves it, and only the student’s own', async () => {
    const entry = (await ok(server, JOIN_LOBBY, { subjectId: SUBJECT }, { token: AN, device: 'dev-an' })).joinLobby.entry!;
    expect((await gql(server, LEAVE_LOBBY, { entryId: entry.id }, { token: BINH })).errors![0]!.extensions).toEqual({ code: 'NOT_FOUND' });
    expect((await ok(server, LEAVE_LOBBY, { entryId: entry.id }, { token: AN })).leaveLobby).toBe(true);
    const lobby = (await ok(server, LOBBY, { sessionId: SESSION }, { token: TEACHER })).lobby;
    expect(lobby.map((e) => e.id)).toEqual(['lob-chi-1']);
  });

  it('is staff business: a student may not list or admit', async () => {
    for (const a of [await gql(server, LOBBY, { sessionId: SESSION }, { token: AN }), await gql(server, ADMIT, { sessionId: SESSION, entryIds: ['lob-chi-1'] }, { token: AN })]) {
      expect(a.errors![0]!.extensions).toEqual({ code: 'FORBIDDEN' });
    }
  });
});

describe('seats', () => {
  it('takes a student back at once with the rejoin token within a minute of leaving, else through the lobby again', async () => {
    const { seated } = await seat(server, AN, 'dev-an');
    await ok(server, LEAVE_SESSION, { sessionId: SESSION }, { token: AN });
    expect((await join(AN, 'dev-an', { rejoinToken: seated.rejoinToken })).outcome).toBe('TOKEN');
    const second = await join(AN, 'dev-an');
    await ok(server, LEAVE_SESSION, { sessionId: SESSION }, { token: AN });
    await control(server, 'clock', { advanceMs: 61_000 });
    expect((await join(AN, 'dev-an', { rejoinToken: second.rejoinToken })).outcome).toBe('NEEDS_LOBBY');
    const entry = (await ok(server, JOIN_LOBBY, { subjectId: SUBJECT }, { token: AN, device: 'dev-an' })).joinLobby.entry!;
    expect(entry.reason).toBe('REJOIN');
  });

  it('asks before taking the seat from another device, and tells the older device when it does', async () => {
    await seat(server, AN, 'dev-an');
    const older = await watching(AN);
    const { token: other } = await control<{ token: string }>(server, 'tokens', { accountId: 'u-an', deviceKey: 'dev-an-2' });
    expect(await join(other, 'dev-an-2')).toMatchObject({ outcome: 'OTHER_DEVICE_IN_ROOM', otherDeviceLabel: 'Máy không tên', canSwitch: true });
    expect((await join(other, 'dev-an-2', { switchDevice: true })).outcome).toBe('TOKEN');
    expect(await older.next('device.superseded')).toMatchObject({ session_id: SESSION });
    const roster = (await ok(server, ROSTER, { sessionId: SESSION }, { token: TEACHER })).classRoster;
    expect(roster.counts.inRoom).toBe(1);
  });

  it.each([
    ['a locked class', (s: Seed) => (s.sessions[0]!.roomLocked = true), 'ROOM_LOCKED', 'ROOM_LOCKED'],
    ['a removed student', (s: Seed) => (s.sessions[0]!.removed = ['u-an']), 'REMOVED', 'REMOVED'],
    ['students entering by themselves', (s: Seed) => (s.sessions[0]!.autoAdmit = true), 'OPEN', 'TOKEN'],
  ])('%s: entry %s, join %s', async (_what, change, state, outcome) => {
    await reseed(change);
    expect((await ok(server, ROOM_ENTRY, { subjectId: SUBJECT }, { token: AN })).roomEntry?.state).toBe(state);
    expect((await join(AN, 'dev-an')).outcome).toBe(outcome);
    const lobby = (await ok(server, JOIN_LOBBY, { subjectId: SUBJECT }, { token: AN, device: 'dev-an' })).joinLobby;
    expect(lobby.state).toBe(state);
    expect(lobby.entry === null).toBe(state !== 'OPEN');
  });

  it.each([
    ['a session that has not opened', { sessionId: 'ses-tv-7' }, 'NOT_YET', 'NOT_OPEN'],
    ['yesterday’s session', { sessionId: 'ses-toan-11' }, 'ENDED', 'ENDED'],
    ['a subject without lessons', { subjectId: 'sub-am-nhac' }, 'NO_LESSON_TODAY', 'NOT_OPEN'],
  ])('%s: entry %s, join %s', async (_what, vars, state, outcome) => {
    await reseed((s) => {
      s.sessions.push({ id: 'ses-tv-7', lessonId: 'les-tv-7', status: 'SCHEDULED', classBoardId: 'brd-lop-tv-7' });
      s.subjects.push({ ...s.subjects[0]!, id: 'sub-am-nhac', name: 'Âm nhạc', slug: 'am-nhac-3a' });
    });
    const entry = (await ok(server, ROOM_ENTRY, vars, { token: AN })).roomEntry!;
    expect(entry.state).toBe(state);
    const answer = await ok(server, JOIN_SESSION, { subjectId: entry.subjectId, ...vars }, { token: AN, device: 'dev-an' });
    expect(answer.joinClassSession.outcome).toBe(outcome);
  });

  it('refuses a class to those outside it, and a failed device check where the school requires one', async () => {
    await reseed((s) => {
      s.accounts.push({ id: 'u-em', schoolId: 'sch-hoasen', role: 'STUDENT', username: 'em.ho', displayName: 'Hồ Em', givenName: 'Em' });
      s.tokens.push({ token: 'seed.em', accountId: 'u-em' });
      s.schools[0]!.requireWorkingDevices = true;
    });
    for (const a of [
      await gql(server, ROOM_ENTRY, { subjectId: SUBJECT }, { token: 'seed.em' }),
      await gql(server, CLASS_SESSION, { id: SESSION }, { token: 'seed.em' }),
      await gql(server, JOIN_SESSION, { subjectId: SUBJECT }, { token: 'seed.em' }),
    ]) {
      expect(a.errors![0]!.extensions).toEqual({ code: 'FORBIDDEN', reason: 'ROOM_FORBIDDEN' });
    }
    expect((await ok(server, ROOM_ENTRY, { subjectId: SUBJECT }, { token: AN })).roomEntry?.requireWorkingDevices).toBe(true);
    const failed = await gql(server, JOIN_SESSION, { subjectId: SUBJECT, deviceCheck: { mic: 'FAILED', camera: 'PASSED' } }, { token: AN, device: 'dev-an' });
    expect(failed.errors![0]!.extensions).toEqual({ code: 'FORBIDDEN', reason: 'DEVICE_REQUIRED' });
    expect((await join(AN, 'dev-an', { deviceCheck: { mic: 'PASSED', camera: 'PASSED' } })).outcome).toBe('NEEDS_LOBBY');
  });
});

describe('ending the class', () => {
  it('tells everyone, closes the boards, and ends the sign-ins of its join links', async () => {
    const an = await watching(AN);
    const board = await CollabClient.greeted(server.url, AN, 'brd-lop-toan-12');
    sockets.push(board.client);
    const link = (await ok(server, REDEEM_JOIN_LINK, { token: 's-binh-toan12-link-ok' }, { device: 'dev-binh' })).redeemJoinLink.sessionToken!;
    const linkRt = await watching(link);

    expect((await gql(server, END_SESSION, { sessionId: SESSION }, { token: AN })).errors![0]!.extensions).toEqual({ code: 'FORBIDDEN' });
    const ended = (await ok(server, END_SESSION, { sessionId: SESSION }, { token: TEACHER })).endClassSession;
    expect(ended).toMatchObject({ status: 'ENDED', endedReason: 'TEACHER', endedAt: expect.any(String) });

    expect(await an.next('session.ended')).toMatchObject({ session_id: SESSION, reason: 'TEACHER' });
    expect((await board.client.next('permChanged')).canWrite).toBe(false);
    expect((await linkRt.next('session.revoked')).reason).toBe('SESSION_ENDED');
    const b = (await ok(server, BOARD, { id: 'brd-lop-toan-12' }, { token: AN })).board;
    expect(b).toMatchObject({ canWrite: false, closedAt: ended.endedAt });
    expect((await ok(server, ROOM_ENTRY, { subjectId: SUBJECT }, { token: AN })).roomEntry?.state).toBe('ENDED');
    // Ending twice changes nothing and tells nobody again.
    await ok(server, END_SESSION, { sessionId: SESSION }, { token: TEACHER });
    expect(sentTo(AN).filter((t) => t === 'session.ended')).toHaveLength(1);
  });
});

describe('hands, pins, reactions and focus reports', () => {
  it('queues hands in raise order, each raise and lower told to the class', async () => {
    await seat(server, AN, 'dev-an');
    await seat(server, BINH, 'dev-binh');
    const binh = await watching(BINH);
    const hands = async (token: string) => (await ok(server, RAISED_HANDS, { sessionId: SESSION }, { token })).raisedHands.hands;

    const a = (await ok(server, RAISE_HAND, { sessionId: SESSION }, { token: AN })).raiseHand;
    await binh.next('hands.changed');
    const b = (await ok(server, RAISE_HAND, { sessionId: SESSION }, { token: BINH })).raiseHand;
    expect([a.position, b.position]).toEqual([1, 2]);
    expect((await ok(server, RAISE_HAND, { sessionId: SESSION }, { token: AN })).raiseHand).toEqual(a);

    await ok(server, PIN_HAND, { sessionId: SESSION, boardId: 'brd-lop-toan-12', pageId: 'pg-2', x: 1200, y: 340 }, { token: AN });
    await binh.next('hand.pins.changed');
    const pin = { boardId: 'brd-lop-toan-12', pageId: 'pg-2', x: 1200, y: 340 };
    expect((await hands(AN))[0]!.pin).toEqual(pin);
    expect((await hands(TEACHER))[0]!.pin).toEqual(pin);
    expect((await hands(BINH))[0]!.pin).toBeNull();

    await ok(server, LOWER_HAND, { sessionId: SESSION }, { token: AN });
    await binh.next('hands.changed');
    expect((await hands(TEACHER)).map((h) => [h.account.id, h.position])).toEqual([['u-binh', 1]]);
  });

  it('refuses hands and reactions from a student who is not in the room', async () => {
    for (const doc of [RAISE_HAND, SEND_REACTION]) {
      const a = await gql(server, doc, { sessionId: SESSION, reaction: 'CLAP' } as never, { token: AN });
      expect(a.errors![0]!.extensions).toEqual({ code: 'FORBIDDEN', reason: 'NOT_IN_ROOM' });
    }
  });

  it('lets a reaction fly to the class, one per student every two seconds', async () => {
    await seat(server, AN, 'dev-an');
    const binh = await watching(BINH);
    const react = () => gql(server, SEND_REACTION, { sessionId: SESSION, reaction: 'CLAP' }, { token: AN });
    expect((await react()).data?.sendReaction).toBe(true);
    expect(await binh.next('reaction')).toMatchObject({ session_id: SESSION, from_account_id: 'u-an', emoji: 'CLAP' });
    expect((await react()).errors![0]!.extensions).toEqual({ code: 'RATE_LIMITED' });
    await control(server, 'clock', { advanceMs: 2_000 });
    expect((await react()).data?.sendReaction).toBe(true);
  });

  it('tells staff of a focus report, and no student', async () => {
    const teacher = await watching(TEACHER);
    await watching(BINH);
    const report = (input: Record<string, unknown>) => gql(server, REPORT_FOCUS_STATE, { input: { sessionId: SESSION, ...input } } as never, { token: AN });
    expect((await report({ state: 'LOCKED', occurredAt: '2025-01-01T00:00:00.000Z' })).data?.reportFocusState).toBe(true);
    await teacher.next('focus.status.changed');
    expect(sentTo(BINH)).not.toContain('focus.status.changed');
    expect(server.world.focusReports).toMatchObject([{ accountId: 'u-an', state: 'LOCKED', event: null }]);
    expect((await report({})).errors![0]!.extensions).toEqual({ code: 'BAD_REQUEST' });
  });
});
