// Groups as a student's device meets the school: the lifecycle and its
// versions, which room a join gets, every refusal, choosing with seats, the
// idempotent hand-in, injected disagreements and failures, and the notices.

import { describe, expect, it } from 'vitest';
import {
  CHOOSE_GROUP, CLASS_SESSION, POST_CHAT_MESSAGE, DECLINE_GROUP_INVITE, ENTER_GROUP_ROOM, JOIN_SESSION, LEAVE_TO_MAIN, MY_GROUP, RAISE_GROUP_HAND, REQUEST_PRESENT,
  SHARE_VIEW_TOKEN, SUBMIT_GROUP_WORK,
} from '../../../src/api';
import type { SchoolServer } from '../server';
import { control } from '../testing/harness';
import { RtTestClient } from '../testing/rt-client';
import { useTestServerWithSockets } from '../testing/use-server';
import { AN, asAn, asBinh, BINH, gql, ok, seat, SESSION, SUBJECT } from './testing';

let server: SchoolServer;
const sockets = useTestServerWithSockets((s) => (server = s));

type GroupsState = { id: string; status: string; version: number; groups: { id: string; name: string; members: string[]; submittedAt: number | null }[] };
const groups = (body: Record<string, unknown>) => control<GroupsState>(server, `room/${SESSION}/groups`, body);
const myGroup = async (caller = asAn) => (await ok(server, MY_GROUP, { sessionId: SESSION }, caller)).myGroup!;
const join = async (caller = asAn) => (await gql(server, JOIN_SESSION, { subjectId: SUBJECT }, caller));
const bothIn = async () => {
  await seat(server, AN, 'dev-an');
  await seat(server, BINH, 'dev-binh');
};
const reasonOf = async (a: Promise<{ errors?: { extensions?: Record<string, unknown> }[] }>) => {
  const e = (await a).errors?.[0]?.extensions ?? {};
  return { code: e.code, reason: e.reason };
};

describe('the group lifecycle', () => {
  it('invites, lets the student in, gives the group room at the next join and the main room after leaving', async () => {
    await bothIn();
    const rt = await RtTestClient.watching(server.url, AN, SESSION);
    sockets.push(rt);
    const started = await groups({ op: 'start', groups: [{ name: 'Nhóm Mây', members: ['u-an', 'u-binh'] }], durationMinutes: 8 });
    const g = started.groups[0]!.id;
    expect(await rt.next('group.invite')).toMatchObject({ group_id: g, invite_kind: 'NEW' });
    const changed = await rt.next('groups.changed');
    expect(changed).toMatchObject({ session_id: SESSION, activity_id: started.id, status: 'RUNNING', groups_version: started.version });

    const invited = await myGroup();
    expect(invited).toMatchObject({ status: 'RUNNING', entered: false, inviteKind: 'NEW', roomKind: 'MAIN', roomGroupId: null, durationMinutes: 8 });
    expect((await join()).data?.joinClassSession).toMatchObject({ outcome: 'TOKEN', roomKind: 'MAIN', groupId: null });

    const entered = (await ok(server, ENTER_GROUP_ROOM, { sessionId: SESSION }, asAn)).enterGroupRoom;
    expect(entered).toMatchObject({ entered: true, inviteKind: null, roomKind: 'GROUP', roomGroupId: g });
    expect(entered.version).toBeGreaterThan(invited.version);
    const inGroup = (await join()).data?.joinClassSession;
    expect(inGroup).toMatchObject({ outcome: 'TOKEN', roomKind: 'GROUP', groupId: g });
    expect(inGroup?.token?.room).not.toBe(SESSION);

    const back = (await ok(server, LEAVE_TO_MAIN, { sessionId: SESSION }, asAn)).leaveToMain;
    expect(back).toMatchObject({ entered: false, roomKind: 'MAIN', groupChatBlocked: true });
    expect(back.atMainSince).not.toBeNull();
    expect((await join()).data?.joinClassSession).toMatchObject({ roomKind: 'MAIN' });

    await groups({ op: 'end' });
    expect(await myGroup()).toMatchObject({ status: 'ENDED', roomKind: 'MAIN' });
    const s = (await ok(server, CLASS_SESSION, { id: SESSION }, asAn)).classSession;
    expect(s).toMatchObject({ groupsStatus: 'ENDED' });
  });

  it('raises the version on every change and tells the session of class-wide ones', async () => {
    await bothIn();
    const a = await groups({ op: 'start', groups: [{ members: ['u-an'] }, { members: ['u-binh'] }], entered: true });
    const versions = [a.version];
    for (const body of [{ op: 'move', accountId: 'u-an', groupId: a.groups[1]!.id }, { op: 'call-back', inS: 30 }, { op: 'call-back', inS: null }, { op: 'end' }, { op: 'reopen' }]) {
      versions.push((await groups(body)).version);
    }
    expect(versions).toEqual([...versions].sort((x, y) => x - y));
    expect(new Set(versions).size).toBe(versions.length);
    expect(await myGroup()).toMatchObject({ status: 'RUNNING', inviteKind: 'REOPEN', group: { id: a.groups[1]!.id } });
  });
});

describe('what the school refuses', () => {
  it.each<[string, (() => Promise<unknown>) | null, () => Promise<{ code: unknown; reason?: unknown }>, { code: string; reason?: string }]>([
    ['entering with no running groups', null, () => reasonOf(gql(server, ENTER_GROUP_ROOM, { sessionId: SESSION }, asAn)), { code: 'FAILED_PRECONDITION', reason: 'GROUPS_NOT_RUNNING' }],
    ['entering without a group', () => groups({ op: 'start', groups: [{ members: ['u-binh'] }] }), () => reasonOf(gql(server, ENTER_GROUP_ROOM, { sessionId: SESSION }, asAn)), { code: 'FAILED_PRECONDITION', reason: 'NO_GROUP' }],
    ['going back when the teacher does not allow it', () => groups({ op: 'start', groups: [{ members: ['u-an'] }], entered: true, allowReturn: false }), () => reasonOf(gql(server, LEAVE_TO_MAIN, { sessionId: SESSION }, asAn)), { code: 'FORBIDDEN', reason: 'RETURN_NOT_ALLOWED' }],
    ['declining from inside', () => groups({ op: 'start', groups: [{ members: ['u-an'] }], entered: true }), () => reasonOf(gql(server, DECLINE_GROUP_INVITE, { sessionId: SESSION }, asAn)), { code: 'FAILED_PRECONDITION', reason: 'ALREADY_ENTERED' }],
    ['choosing when the teacher made the groups', () => groups({ op: 'start', groups: [{ members: ['u-binh'] }] }), () => reasonOf(gql(server, CHOOSE_GROUP, { sessionId: SESSION, groupId: 'x' }, asAn)), { code: 'FAILED_PRECONDITION', reason: 'NOT_CHOOSING' }],
    ['choosing a group that does not exist', () => groups({ op: 'start', method: 'CHOOSE', count: 2, chooseCap: 1 }), () => reasonOf(gql(server, CHOOSE_GROUP, { sessionId: SESSION, groupId: 'x' }, asAn)), { code: 'NOT_FOUND', reason: 'NO_GROUP' }],
    ['a hand-in without a key', () => groups({ op: 'start', groups: [{ members: ['u-an'] }], entered: true }), () => reasonOf(gql(server, SUBMIT_GROUP_WORK, { sessionId: SESSION, assetId: null, idempotencyKey: '' }, asAn)), { code: 'BAD_REQUEST', reason: 'IDEMPOTENCY_KEY_REQUIRED' }],
  ])('%s', async (_name, before, act, want) => {
    await bothIn();
    await before?.();
    expect(await act()).toMatchObject(want);
  });

  it('refuses a student outside the room', async () => {
    expect(await reasonOf(gql(server, ENTER_GROUP_ROOM, { sessionId: SESSION }, asAn))).toMatchObject({ code: 'FORBIDDEN', reason: 'NOT_IN_ROOM' });
  });

  it.each([
    ['a second start while groups run', [{ op: 'start', count: 1 }, { op: 'start', count: 1 }], 409, 'GROUPS_RUNNING'],
    ['reopening groups that still run', [{ op: 'start', count: 1 }, { op: 'reopen' }], 409, 'GROUPS_NOT_ENDED'],
    ['a call-back with no groups', [{ op: 'call-back', inS: 10 }], 409, 'GROUPS_NOT_RUNNING'],
    ['an empty note', [{ op: 'start', count: 1 }, { op: 'note', body: ' ' }], 400, 'EMPTY_BODY'],
  ])('control: %s', async (_n, steps, status, reason) => {
    await bothIn();
    let last: Response | null = null;
    for (const body of steps) last = await fetch(`${server.url}/__test/room/${SESSION}/groups`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
    const j = (await last!.json()) as { code?: string; reason?: string; message?: string };
    expect(last!.status).toBe(status);
    expect(j.reason).toBe(reason);
    expect(typeof j.message).toBe('string');
  });
});

describe('following a teacher share from a group room', () => {
  const shareTake = (body: Record<string, unknown>) => control(server, `room/${SESSION}/share-take`, body);
  it.each<[string, Array<() => Promise<unknown>>, { code: string; reason: string } | null]>([
    ['outside a group room', [() => groups({ op: 'start', groups: [{ members: ['u-an'] }] }), () => shareTake({})], { code: 'FAILED_PRECONDITION', reason: 'NOT_IN_GROUP_ROOM' }],
    ['nobody shares', [() => groups({ op: 'start', groups: [{ members: ['u-an'] }], entered: true })], { code: 'NOT_FOUND', reason: 'NO_SHARE' }],
    ['a teacher shares', [() => groups({ op: 'start', groups: [{ members: ['u-an'] }], entered: true }), () => shareTake({})], null],
  ])('%s', async (_n, steps, refused) => {
    await bothIn();
    for (const step of steps) await step();
    const a = await gql(server, SHARE_VIEW_TOKEN, { sessionId: SESSION }, asAn);
    if (refused) return expect(await reasonOf(Promise.resolve(a))).toMatchObject(refused);
    const slot = await control<{ slot: { shareId: string; sharerId: string } }>(server, `room/${SESSION}/share-slot`, {});
    expect(a.data?.shareViewToken).toMatchObject({ room: SESSION, shareId: slot.slot.shareId, sharerId: 'u-gv-lan' });
    const tokens = [...server.world.roomTokens.values()].filter((t) => t.token === a.data?.shareViewToken.token);
    expect(tokens.map((t) => [t.accountId, t.room])).toEqual([['u-an', SESSION]]);
  });
});

describe('students choose', () => {
  it('fills the seats, marks a group full and refuses the next one', async () => {
    await bothIn();
    const a = await groups({ op: 'start', method: 'CHOOSE', count: 2, chooseCap: 1 });
    const g1 = a.groups[0]!.id;
    const seen = await myGroup(asBinh);
    expect(seen).toMatchObject({ method: 'CHOOSE', chooseCap: 1, group: null });
    expect(seen.chooseGroups.map((g) => g.full)).toEqual([false, false]);
    expect((await ok(server, CHOOSE_GROUP, { sessionId: SESSION, groupId: g1 }, asAn)).chooseGroup).toMatchObject({ group: { id: g1 }, entered: true, roomKind: 'GROUP' });
    expect((await myGroup(asBinh)).chooseGroups.map((g) => g.full)).toEqual([true, false]);
    expect(await reasonOf(gql(server, CHOOSE_GROUP, { sessionId: SESSION, groupId: g1 }, asBinh))).toMatchObject({ reason: 'GROUP_FULL' });
    expect(await reasonOf(gql(server, CHOOSE_GROUP, { sessionId: SESSION, groupId: a.groups[1]!.id }, asAn))).toMatchObject({ reason: 'ALREADY_IN_GROUP' });
  });
});

describe('the hand-in', () => {
  it('takes a repeated key once and tells the class', async () => {
    await bothIn();
    const rt = await RtTestClient.watching(server.url, BINH, SESSION);
    sockets.push(rt);
    const a = await groups({ op: 'start', groups: [{ members: ['u-an', 'u-binh'] }], entered: true });
    const first = (await ok(server, SUBMIT_GROUP_WORK, { sessionId: SESSION, assetId: 'as-1', idempotencyKey: 'k1' }, asAn)).submitGroupWork;
    const again = (await ok(server, SUBMIT_GROUP_WORK, { sessionId: SESSION, assetId: 'as-2', idempotencyKey: 'k1' }, asAn)).submitGroupWork;
    expect(again).toMatchObject({ submittedAt: first.submittedAt, submissionAssetId: 'as-1', version: first.version });
    expect(await rt.next('group.submitted')).toMatchObject({ group_id: a.groups[0]!.id });
  });
});

describe('joins', () => {
  it('answers scripted disagreements and failures, then the truth', async () => {
    await bothIn();
    const a = await groups({ op: 'start', groups: [{ members: ['u-an'] }, { members: ['u-binh'] }], entered: true });
    await groups({ op: 'joins', accountId: 'u-an', answers: ['MAIN', 'fail', { groupId: a.groups[1]!.id }] });
    const answers = [];
    for (let i = 0; i < 4; i++) {
      const r = await join();
      answers.push(r.errors ? `error ${String(r.errors[0]?.extensions?.reason)}` : `${r.data?.joinClassSession.roomKind} ${r.data?.joinClassSession.groupId}`);
    }
    expect(answers).toEqual(['MAIN null', 'error MEDIA_NOT_READY', `GROUP ${a.groups[1]!.id}`, `GROUP ${a.groups[0]!.id}`]);
  });
});

describe('the notices of a group', () => {
  it.each([
    ['a task', { op: 'task', text: 'Bài 2' }, 'group.task.changed', { task_version: 1 }],
    ['the microphones locked', { op: 'mic', locked: true }, 'group.mic.changed', { locked: true, mic_version: 1 }],
    ['a visit', { op: 'visit', visitors: [{ accountId: 'u-gv-lan', mode: 'SILENT' }] }, 'group.visit.changed', { visitors: [{ account_id: 'u-gv-lan', mode: 'silent' }] }],
    ['presenting', { op: 'present' }, 'group.present.changed', { presenting: true, body: 'Nhóm 1' }],
  ])('%s', async (_n, body, type, fields) => {
    await bothIn();
    const rt = await RtTestClient.watching(server.url, AN, SESSION);
    sockets.push(rt);
    const a = await groups({ op: 'start', groups: [{ members: ['u-an'] }], entered: true });
    const g = a.groups[0]!.id;
    await groups({ ...body, groupId: g });
    expect(await rt.next(type)).toMatchObject({ session_id: SESSION, group_id: g, ...fields });
  });

  it.each([
    ['speaking to all groups', { op: 'broadcast', on: true }, 'group.broadcast.changed', { on: true }],
    ['a note to all groups', { op: 'note', body: 'Còn 2 phút' }, 'group.broadcast.posted', { body: 'Còn 2 phút' }],
  ])('%s', async (_n, body, type, fields) => {
    await bothIn();
    const rt = await RtTestClient.watching(server.url, AN, SESSION);
    sockets.push(rt);
    await groups({ op: 'start', groups: [{ members: ['u-an'] }], entered: true });
    await groups(body);
    expect(await rt.next(type)).toMatchObject(fields);
  });

  it('tells of hands and presenting requests in the group', async () => {
    await bothIn();
    const rt = await RtTestClient.watching(server.url, BINH, SESSION);
    sockets.push(rt);
    const a = await groups({ op: 'start', groups: [{ members: ['u-an', 'u-binh'] }], entered: true });
    await ok(server, RAISE_GROUP_HAND, { sessionId: SESSION, on: true }, asAn);
    expect(await rt.next('group.hands.changed')).toMatchObject({ group_id: a.groups[0]!.id, count: 1 });
    await ok(server, REQUEST_PRESENT, { sessionId: SESSION, on: true }, asAn);
    expect(await rt.next('group.present.changed')).toMatchObject({ group_id: a.groups[0]!.id, requested: true, presenting: false });
  });
});

describe('the group chat', () => {
  const post = (groupId: string, caller = asAn) =>
    gql(server, POST_CHAT_MESSAGE, { sessionId: SESSION, kind: 'GROUP', body: 'chào nhóm', clientMsgId: `c-${Math.random()}`, groupId }, caller);
  it.each([
    ['a member inside', () => [], (g: string[]) => g[0]!, null],
    ['another group', () => [], (g: string[]) => g[1]!, 'NOT_IN_GROUP'],
    ['a member who went back', () => [{ gql: LEAVE_TO_MAIN }], (g: string[]) => g[0]!, 'GROUP_CHAT_BLOCKED'],
    ['after the groups ended', () => [{ op: 'end' }], (g: string[]) => g[0]!, 'GROUP_ENDED'],
  ] as const)('%s', async (_n, steps, to, reason) => {
    await bothIn();
    const a = await groups({ op: 'start', groups: [{ members: ['u-an'] }, { members: ['u-binh'] }], entered: true });
    const ids = a.groups.map((g) => g.id);
    for (const st of steps() as { op?: string; gql?: typeof LEAVE_TO_MAIN }[]) {
      if (st.gql) await ok(server, st.gql, { sessionId: SESSION }, asAn);
      else await groups(st);
    }
    const r = await post(to(ids));
    if (reason === null) {
      expect(r.errors).toBeUndefined();
      expect((await myGroup()).chatLastSeq).toBeGreaterThan(0);
    } else expect(r.errors?.[0]?.extensions).toMatchObject({ code: 'FORBIDDEN', reason });
  });
});

describe('the demo teacher', () => {
  it('sends the class into groups once a student has been in a while, calls them back, then ends them, once a lesson', async () => {
    const { testServer } = await import('../testing/harness');
    const demo = await testServer({ demoTeacher: { tickMs: 0, boardEveryMs: 0, lessonEveryMs: 0, activityAfterMs: 0, inviteAfterMs: 0, groupsAfterMs: 90_000, groupsForMs: 120_000 } });
    try {
      await control(demo, 'reset', { now: Date.UTC(2026, 11, 21, 3), frozen: true });
      await seat(demo, AN, 'dev-an');
      const look = async (ms: number) => {
        await control(demo, 'clock', { advanceMs: ms });
        demo.demoTeacher!.tick();
        const my = (await ok(demo, MY_GROUP, { sessionId: SESSION }, asAn)).myGroup;
        return my ? `${my.status} ${my.inviteKind ?? '-'} ${my.returnAt ? 'back' : '-'}` : 'none';
      };
      expect(await look(0)).toBe('none');
      expect(await look(90_000)).toBe('RUNNING NEW -');
      expect(await look(60_000)).toBe('RUNNING NEW -');
      expect(await look(60_000)).toBe('RUNNING NEW back');
      expect(await look(10_000)).toBe('ENDED - -');
      expect(await look(300_000)).toBe('ENDED - -');
    } finally {
      await demo.close();
    }
  });
});

describe('a task with pages', () => {
  it('answers the current task’s attachments and keeps each task’s own', async () => {
    await bothIn();
    await groups({ op: 'start', groups: [{ name: 'Nhóm Mây', members: ['u-an'] }], entered: true, task: 'Bài 1' });
    await groups({ op: 'task', text: 'Bài 2', attachments: [{ kind: 'MATERIAL', title: 'Phiếu bài tập', pageIds: ['p-a', 'p-b'] }] });
    const my = await myGroup();
    expect(my.attachments).toMatchObject([{ kind: 'MATERIAL', title: 'Phiếu bài tập', pageIds: ['p-a', 'p-b'], pages: [1, 2] }]);
    expect(my.tasks.map((t) => t.attachments.length)).toEqual([0, 1]);
  });

  it.each([
    ['an unknown kind', [{ kind: 'VIDEO', pageIds: ['p-a'] }]],
    ['no pages', [{ kind: 'BLANK', pageIds: [] }]],
  ])('refuses %s', async (_n, attachments) => {
    await bothIn();
    await groups({ op: 'start', count: 1 });
    const r = await fetch(`${server.url}/__test/room/${SESSION}/groups`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ op: 'task', text: 'Bài 2', attachments }) });
    expect(r.status).toBe(400);
    expect(await r.json()).toMatchObject({ code: 'BAD_REQUEST', reason: 'BAD_ATTACHMENT', message: expect.any(String) });
  });
});
