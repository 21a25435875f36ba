// A teacher's switches and board actions on a class in progress, driven
// through the control API: what a student's next read says, what their
// realtime channel and board connections hear, and what is refused.

import { describe, expect, it } from 'vitest';
import { BOARD_UI_LEVEL, CLASS_SESSION, ENSURE_WORKSPACE, MARK_WORK_DONE, SESSION_BOARD } from '../../../src/api';
import type { SchoolServer } from '../server';
import { CollabClient } from '../testing/collab-client';
import { control, testServer } from '../testing/harness';
import { RtTestClient } from '../testing/rt-client';
import { useTestServer } from '../testing/use-server';
import { gql, ok, seat, SESSION } from './testing';
import { DEMO_GREETING } from './chat-demo';

const AN = 'seed.an';
const CLASS_BOARD = 'brd-lop-toan-12';
let server: SchoolServer;
const sockets: { close(): void }[] = [];
useTestServer((s) => (server = s), {}, () => {
  for (const s of sockets.splice(0)) s.close();
});

const asAn = { token: AN, device: 'dev-an' };
const room = <T = Record<string, unknown>>(action: string, body: unknown = {}, session = SESSION) => control<T>(server, `room/${session}/${action}`, body);
const session = () => ok(server, CLASS_SESSION, { id: SESSION }, asAn).then((d) => d.classSession!);
const board = () => ok(server, SESSION_BOARD, { id: SESSION }, asAn).then((d) => d.classSession!.board!);
const watch = async () => {
  const rt = await RtTestClient.watching(server.url, AN, SESSION);
  sockets.push(rt);
  return rt;
};
const greet = async (boardId: string, token = AN) => {
  const { client } = await CollabClient.greeted(server.url, token, boardId);
  sockets.push(client);
  return client;
};

/** The status and JSON body of a control call that must fail. */
async function refused(path: string, body: unknown): Promise<{ status: number; body: Record<string, unknown> }> {
  const res = await fetch(`${server.url}/__test/${path}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  return { status: res.status, body: (await res.json()) as Record<string, unknown> };
}

describe('session switches: the field a student reads and the notice they hear', () => {
  it.each([
    ['focus', { on: true }, { focusOn: true, captureBlock: false }, 'focus.changed', { parts: ['session'] }],
    ['focus', { on: true, captureBlock: true }, { focusOn: true, captureBlock: true }, 'focus.changed', { parts: ['session'] }],
    ['capture-block', { on: true }, { captureBlock: true, focusOn: false }, 'session.changed', { parts: ['session'] }],
    ['watermark', { watermark: { mode: 'NAME_USERNAME', text: 'Nguyễn Văn An · an.nguyen' } }, { watermark: { mode: 'NAME_USERNAME', text: 'Nguyễn Văn An · an.nguyen' } }, 'session.changed', { parts: ['session'] }],
    ['mic-policy', { policy: 'LOCKED' }, { micPolicy: 'LOCKED', micPolicyVersion: 2, myMic: 'LOCKED' }, 'mic.policy.changed', {}],
    ['peer-cams', { allowed: false }, { peerCamsAllowed: false }, 'session.settings.changed', {}],
    ['spotlight', { accountId: 'u-binh', frame: { x: 100, y: 200, w: 3000 } }, { spotlight: { accountId: 'u-binh', fullName: 'Trần Thị Bình', frame: { x: 100, y: 200, w: 3000 } } }, 'spotlight.changed', {}],
    ['staff-gender', { accountId: 'u-tg-minh', gender: null }, { assistant: { id: 'u-tg-minh', gender: null } }, 'session.changed', { parts: ['session'] }],
    ['host', { state: 'lost', assistant: true }, { hostLeftOnPurpose: false, controller: { role: 'ASSISTANT' }, teacherPresent: true }, 'host.changed', { controller_account_id: 'u-tg-minh' }],
    ['host', { state: 'lost' }, { hostLeftOnPurpose: false, controller: null, teacherPresent: false }, 'host.changed', {}],
    ['host', { state: 'left' }, { hostLeftOnPurpose: true, controller: null, teacherPresent: false }, 'host.changed', {}],
  ] as const)('%s %j', async (action, body, read, type, fields) => {
    const rt = await watch();
    await room(action, body);
    expect(await rt.next(type)).toMatchObject({ session_id: SESSION, ...fields });
    expect(await session()).toMatchObject(read);
  });

  it('stamps when the host was lost, and clears it when they are back', async () => {
    await control(server, 'reset', { now: Date.UTC(2026, 11, 21, 3), frozen: true });
    await room('host', { state: 'lost', assistant: true });
    expect((await session()).hostLostAt).toBe('2026-12-21T03:00:00.000Z');
    const rt = await watch();
    await room('host', { state: 'back' });
    expect(await rt.next('host.changed')).not.toHaveProperty('controller_account_id');
    expect(await session()).toMatchObject({ hostLostAt: null, hostLeftOnPurpose: false, controller: null, teacherPresent: true });
  });

  it('keeps the time of a loss when the host then chooses to leave', async () => {
    await control(server, 'reset', { now: Date.UTC(2026, 11, 21, 3), frozen: true });
    await room('host', { state: 'lost' });
    await control(server, 'clock', { advanceMs: 20_000 });
    await room('host', { state: 'left' });
    expect(await session()).toMatchObject({ hostLostAt: '2026-12-21T03:00:00.000Z', hostLeftOnPurpose: true });
  });

  it("moves the board interface level and age band with the class's grade", async () => {
    const rt = await watch();
    const levels = () => ok(server, BOARD_UI_LEVEL, { subjectId: 'sub-toan-3a' }, asAn).then((d) => d.roomEntry!);
    expect(await levels()).toMatchObject({ boardUiLevel: 'G3_5', ageBand: 'LITTLE', grade: 3 });
    await room('board-ui', { grade: 8 });
    expect(await rt.next('class.board_ui.changed')).toMatchObject({ session_id: SESSION });
    expect(await levels()).toMatchObject({ boardUiLevel: 'G6_12', ageBand: 'TEEN', grade: 8 });
  });

  it('keeps the spotlight time while only the frame moves, and takes it down', async () => {
    await control(server, 'reset', { now: Date.UTC(2026, 11, 21, 3), frozen: true });
    await room('spotlight', { accountId: 'u-binh' });
    await control(server, 'clock', { advanceMs: 5_000 });
    await room('spotlight', { accountId: 'u-binh', frame: { x: 0, y: 0, w: 10_000 } });
    expect((await session()).spotlight).toEqual({ accountId: 'u-binh', fullName: 'Trần Thị Bình', since: '2026-12-21T03:00:00.000Z', frame: { x: 0, y: 0, w: 10_000 } });
    await room('spotlight', { accountId: null });
    expect((await session()).spotlight).toBeNull();
  });

  it('mutes a student once, told to that student only, with their own permission unchanged', async () => {
    await seat(server, AN, 'dev-an');
    const rt = await watch();
    expect(await room('mic-muted', { accountId: 'u-an' })).toEqual({ delivered: 1 });
    expect(await rt.next('mic.muted')).toMatchObject({ session_id: SESSION });
    expect((await session()).myMic).toBe('FOLLOW_POLICY');
  });

  it('sends no notice and no new version when nothing changes', async () => {
    const rt = await watch();
    await room('mic-policy', { policy: 'OPEN' });
    await room('peer-cams', { allowed: true });
    await room('focus', { on: false });
    await room('capture-block', { on: false });
    await room('spotlight', { accountId: null });
    await room('watermark', { watermark: null });
    // A notice sent after them arrives after anything they would have sent.
    await room('spotlight', { accountId: 'u-binh' });
    await rt.next('spotlight.changed');
    expect(rt.messages.map((m) => m.type).filter((t) => t !== 'bus.status')).toEqual([]);
    expect((await session()).micPolicyVersion).toBe(1);
  });
});

describe('board actions: the board read and what its connections hear', () => {
  it('hides and shows the class board: an op on the board, a board notice on the channel', async () => {
    const rt = await watch();
    const conn = await greet(CLASS_BOARD);
    expect(await room('board', { shown: false })).toMatchObject({ boardId: CLASS_BOARD, visible: false });
    expect((await conn.next('opBroadcast')).op?.kind).toMatchObject({ case: 'setBoardVisible', value: { visible: false } });
    expect(await rt.next('session.changed')).toMatchObject({ parts: ['board'] });
    expect((await board()).visible).toBe(false);
    await room('board', { shown: true });
    expect((await conn.next('opBroadcast')).op?.kind).toMatchObject({ case: 'setBoardVisible', value: { visible: true } });
    expect((await board()).visible).toBe(true);
  });

  it('calls a student to the board and sends them back', async () => {
    const rt = await watch();
    const conn = await greet(CLASS_BOARD, 'seed.chi');
    await room('stage', { accountId: 'u-chi' });
    expect(await rt.next('stage.changed')).toMatchObject({ parts: ['board'] });
    expect(await conn.next('permChanged')).toMatchObject({ canWrite: true, perm: { stageUid: 'u-chi' } });
    expect(await board()).toMatchObject({ stageAccountId: 'u-chi' });
    expect((await board()).writers).toContain('u-chi');
    await room('stage', { accountId: null });
    expect(await conn.next('permChanged')).toMatchObject({ perm: { stageUid: '' } });
    expect((await board()).stageAccountId).toBeNull();
  });

  it('changes the class view: follow lock, the teacher page, the stage source', async () => {
    const rt = await watch();
    const conn = await greet(CLASS_BOARD);
    await room('view', { followTeacher: true, pageId: 'pg-2' });
    expect((await conn.next('opBroadcast')).op?.kind).toMatchObject({ case: 'setViewLock', value: { locked: true } });
    expect((await conn.next('opBroadcast')).op?.kind).toMatchObject({ case: 'setCurrentPage', value: { pageId: 'pg-2' } });
    expect(await board()).toMatchObject({ followTeacher: true, currentPageId: 'pg-2' });
    await room('view', { source: 'brd-tai-lieu-1' });
    expect((await conn.next('opBroadcast')).op?.kind).toMatchObject({ case: 'setStageSource' });
    expect(await rt.next('session.changed')).toMatchObject({ parts: ['board'] });
    expect((await board()).stage).toMatchObject({ kind: 'MATERIAL', boardId: 'brd-tai-lieu-1', changedBy: 'u-gv-lan' });
  });

  it("assigns work on a student's own board: a new assigned page there", async () => {
    await control(server, 'reset', { now: Date.UTC(2026, 11, 21, 3), frozen: true });
    const conn = await greet('brd-bai-an');
    const got = await room<{ boardId: string; pageId: string; broadcastId: string }>('assign', { accountId: 'u-an', title: 'Bài 2', dueInMin: 10 });
    expect(got.boardId).toBe('brd-bai-an');
    const op = (await conn.next('opBroadcast')).op!;
    expect(op.kind).toMatchObject({ case: 'addPage', value: { pageId: got.pageId, assigned: true, title: 'Bài 2', broadcastId: got.broadcastId } });
    const ws = (await ok(server, ENSURE_WORKSPACE, { sessionId: SESSION }, asAn)).ensureWorkspace;
    expect(ws.pages.find((p) => p.id === got.pageId)).toMatchObject({ assigned: true, title: 'Bài 2', dueAt: '2026-12-21T03:10:00.000Z', broadcastId: got.broadcastId });
  });

  it('withdraws an assignment: the work board hears it, and it can no longer be handed in', async () => {
    const got = await room<{ broadcastId: string; pageId: string }>('assign', { accountId: 'u-an', title: 'Bài 3', dueInMin: 5 });
    const conn = await greet('brd-bai-an');
    await room('withdraw', { accountId: 'u-an', broadcastId: got.broadcastId });
    expect((await conn.next('opBroadcast')).op).toMatchObject({ pageId: got.pageId, kind: { case: 'setAssignmentState', value: { broadcastId: got.broadcastId, withdrawn: true } } });
    const mark = await gql(server, MARK_WORK_DONE, { broadcastId: got.broadcastId, done: true }, asAn);
    expect(mark.errors![0]!.extensions).toEqual({ code: 'NOT_FOUND' });
  });

  it('puts the teacher’s screen on the stage on a screen board of its own, and takes it off', async () => {
    const conn = await greet(CLASS_BOARD);
    const got = await room<{ boardId: string; shareId: string }>('share', { on: true });
    expect((await conn.next('opBroadcast')).op?.kind).toMatchObject({ case: 'setStageSource', value: { source: { case: 'shareId', value: got.shareId }, screenBoardId: got.boardId } });
    expect((await conn.next('opBroadcast')).op?.kind).toMatchObject({ case: 'tabsChanged', value: { tabBoardId: got.boardId } });
    expect((await board()).stage).toMatchObject({ kind: 'SCREEN', boardId: got.boardId });
    const screen = await greet(got.boardId);
    await room('share', { on: false });
    expect((await conn.next('opBroadcast')).op?.kind).toMatchObject({ case: 'setStageSource', value: { source: { case: 'boardId', value: '' } } });
    expect(await screen.whenClosed()).toMatchObject({ code: 4411 });
    expect((await board()).stage).toBeNull();
  });

  it('moves the stage window on the class board', async () => {
    const conn = await greet(CLASS_BOARD);
    await room('view', { source: 'brd-tai-lieu-1', frame: { x: 0, y: 0, w: 5_000, h: 5_000 } });
    expect((await conn.next('opBroadcast')).op?.kind.case).toBe('setStageSource');
    expect((await conn.next('opBroadcast')).op?.kind).toMatchObject({ case: 'setStageFrame', value: { frame: { x: 0, y: 0, w: 5_000, h: 5_000 } } });
    await room('view', { frame: { x: 0, y: 0, w: 5_000, h: 5_000, maximized: true } });
    expect((await conn.next('opBroadcast')).op?.kind).toMatchObject({ case: 'setStageFrame', value: { frame: { maximized: true } } });
  });

  it("makes a student's work board for an assignment when they have none yet", async () => {
    const got = await room<{ boardId: string }>('assign', { accountId: 'u-dung' });
    expect((await control<{ ownerUid?: string; kind: string }>(server, `boards/${got.boardId}`)).kind).toBe('WORKSPACE');
  });

  it("shows a student's work to the class and stops: the class board and the owner's board hear it", async () => {
    const cls = await greet(CLASS_BOARD);
    const own = await greet('brd-bai-binh', 'seed.binh');
    await room('showcase', { accountId: 'u-binh', pageId: 'pw-binh-1', ownerLocked: true });
    expect((await cls.next('opBroadcast')).op?.kind).toMatchObject({ case: 'setShowcase', value: { workspaceId: 'brd-bai-binh', pageId: 'pw-binh-1', ownerLocked: true, ownerUid: 'u-binh' } });
    expect(await own.next('permChanged')).toMatchObject({ canWrite: false, perm: { showcase: true, ownerLocked: true } });
    await room('showcase', { accountId: null });
    expect((await cls.next('opBroadcast')).op?.kind).toMatchObject({ case: 'setShowcase', value: { workspaceId: '' } });
    expect(await own.next('permChanged')).toMatchObject({ canWrite: true, perm: { showcase: false } });
  });
});

describe('refusals', () => {
  it.each([
    ['an unknown session', 'room/ses-nope/focus', { on: true }, 404, 'NOT_FOUND'],
    ["a student's token", `room/${SESSION}/focus`, { on: true, token: AN }, 403, 'FORBIDDEN'],
    ['a student as the actor', `room/${SESSION}/board`, { shown: false, as: 'u-an' }, 403, 'FORBIDDEN'],
    ['a token nobody holds', `room/${SESSION}/spotlight`, { accountId: null, token: 'seed.nobody' }, 401, 'UNAUTHENTICATED'],
    ['focus that is no boolean', `room/${SESSION}/focus`, { on: 'yes' }, 400, 'BAD_REQUEST'],
    ['an unknown microphone policy', `room/${SESSION}/mic-policy`, { policy: 'HALF' }, 400, 'BAD_REQUEST'],
    ['an unknown watermark mode', `room/${SESSION}/watermark`, { watermark: { mode: 'LOUD', text: 'x' } }, 400, 'BAD_REQUEST'],
    ['a withdrawal of an unknown assignment', `room/${SESSION}/withdraw`, { accountId: 'u-an', broadcastId: 'bc-nope' }, 404, 'NOT_FOUND'],
    ['a stage window maximised with no boolean', `room/${SESSION}/view`, { frame: { x: 0, y: 0, w: 100, h: 100, maximized: 'yes' } }, 400, 'BAD_REQUEST'],
    ['a stage window past the edge', `room/${SESSION}/view`, { frame: { x: 6_000, y: 0, w: 5_000, h: 100 } }, 409, 'REJECTED'],
    ['a spotlight on a teacher', `room/${SESSION}/spotlight`, { accountId: 'u-gv-lan' }, 404, 'NOT_FOUND'],
    ['a spotlight frame outside the board', `room/${SESSION}/spotlight`, { accountId: 'u-an', frame: { x: 9000, y: 0, w: 2000 } }, 400, 'BAD_REQUEST'],
    ['an unknown host state', `room/${SESSION}/host`, { state: 'gone' }, 400, 'BAD_REQUEST'],
    ['a board neither shown nor hidden', `room/${SESSION}/board`, {}, 400, 'BAD_REQUEST'],
    ['a view change of nothing', `room/${SESSION}/view`, {}, 400, 'BAD_REQUEST'],
    ['a page the board does not have', `room/${SESSION}/view`, { pageId: 'pg-9' }, 404, 'NOT_FOUND'],
    ['a student of another class on the stage', `room/${SESSION}/stage`, { accountId: 'u-huy' }, 404, 'NOT_FOUND'],
    ['work due in the past', `room/${SESSION}/assign`, { accountId: 'u-an', dueInMin: -1 }, 400, 'BAD_REQUEST'],
    ['a showcase of another school', `room/${SESSION}/showcase`, { accountId: 'u-mm-hoa' }, 404, 'NOT_FOUND'],
    ['muting a student who is not in', `room/${SESSION}/mic-muted`, { accountId: 'u-binh' }, 409, 'NOT_IN_ROOM'],
    ['a microphone state there is not', `room/${SESSION}/mic-override`, { accountId: 'u-an', myMic: 'LOUD' }, 400, 'BAD_REQUEST'],
    ['an own microphone for a teacher', `room/${SESSION}/mic-override`, { accountId: 'u-gv-lan', myMic: 'ALLOWED' }, 404, 'NOT_FOUND'],
    ['a gender for a student', `room/${SESSION}/staff-gender`, { accountId: 'u-an', gender: 'MALE' }, 404, 'NOT_FOUND'],
    ['a gender there is not', `room/${SESSION}/staff-gender`, { accountId: 'u-gv-lan', gender: 'OTHER' }, 400, 'BAD_REQUEST'],
    ['a grade past the last', `room/${SESSION}/board-ui`, { grade: 13 }, 400, 'BAD_REQUEST'],
  ])('%s', async (_what, path, body, status, code) => {
    const before = await session();
    const answer = await refused(path, body);
    expect(answer).toMatchObject({ status, body: { code } });
    expect(await session()).toEqual(before);
  });

  it('refuses every change once the class has ended', async () => {
    await room('end');
    for (const [action, body] of [['focus', { on: true }], ['board', { shown: false }], ['assign', { accountId: 'u-an' }]] as const) {
      expect(await refused(`room/${SESSION}/${action}`, body)).toMatchObject({ status: 403, body: { code: 'FORBIDDEN', reason: 'SESSION_ENDED' } });
    }
  });

  it("takes the assistant's token as a teacher's", async () => {
    const { token } = await control<{ token: string }>(server, 'tokens', { accountId: 'u-tg-minh' });
    await room('peer-cams', { allowed: false, token });
    expect((await session()).peerCamsAllowed).toBe(false);
  });
});

describe("the demo school's teacher", () => {
  it('hides and shows the class board every interval of the server clock', async () => {
    const demo = await testServer({ demoTeacher: { tickMs: 0, boardEveryMs: 60_000 } });
    try {
      await control(demo, 'reset', { now: Date.UTC(2026, 11, 21, 3), frozen: true });
      const rt = await RtTestClient.watching(demo.url, AN, SESSION);
      sockets.push(rt);
      const visible = async () => !(await control<{ hidden: boolean }>(demo, `boards/${CLASS_BOARD}`)).hidden;
      const after = async (ms: number) => {
        await control(demo, 'clock', { advanceMs: ms });
        demo.demoTeacher!.tick();
        return visible();
      };
      expect(await after(0)).toBe(true);
      expect(await after(59_999)).toBe(true);
      expect(await after(1)).toBe(false);
      expect(await rt.next('session.changed')).toMatchObject({ parts: ['board'] });
      expect(await after(30_000)).toBe(false);
      expect(await after(30_000)).toBe(true);
    } finally {
      await demo.close();
    }
  });

  it('assigns work to the class, shows a material, then the board again, one step per interval', async () => {
    const demo = await testServer({ demoTeacher: { tickMs: 0, boardEveryMs: 0, lessonEveryMs: 30_000 } });
    try {
      await control(demo, 'reset', { now: Date.UTC(2026, 11, 21, 3), frozen: true });
      const look = async (ms: number) => {
        await control(demo, 'clock', { advanceMs: ms });
        demo.demoTeacher!.tick();
        const cls = demo.world.boards.get(CLASS_BOARD)!;
        const work = [...demo.world.boards.values()].find((b) => b.kind === 'WORKSPACE' && b.ownerUid === 'u-an' && b.sessionId === SESSION)!;
        return { assigned: [...work.pages.values()].filter((p) => p.assigned && p.dueAtMs > 0).length, stage: cls.stage?.boardId ?? '' };
      };
      expect(await look(0)).toEqual({ assigned: 0, stage: '' });
      expect(await look(30_000)).toEqual({ assigned: 1, stage: '' });
      expect(await look(30_000)).toEqual({ assigned: 1, stage: 'brd-tai-lieu-1' });
      expect(await look(30_000)).toEqual({ assigned: 1, stage: '' });
      expect(await look(30_000)).toEqual({ assigned: 2, stage: '' });
    } finally {
      await demo.close();
    }
  });

  it('greets the class in chat once, when the first student is in', async () => {
    const demo = await testServer({ demoTeacher: { tickMs: 0, boardEveryMs: 0 } });
    const chat = () => control<{ messages: { senderRole: string; body: string }[] }>(demo, `room/${SESSION}/chat`).then((c) => c.messages);
    try {
      demo.demoTeacher!.tick();
      expect(await chat()).toEqual([]);
      await seat(demo, AN, 'dev-an');
      demo.demoTeacher!.tick();
      demo.demoTeacher!.tick();
      expect(await chat()).toMatchObject([{ senderRole: 'MAIN_TEACHER', body: DEMO_GREETING }]);
    } finally {
      await demo.close();
    }
  });

  it('leaves the board alone when told never to turn it', async () => {
    const demo = await testServer({ demoTeacher: { tickMs: 0, boardEveryMs: 0 } });
    try {
      demo.demoTeacher!.tick();
      await control(demo, 'clock', { advanceMs: 3_600_000 });
      demo.demoTeacher!.tick();
      expect((await control<{ hidden: boolean }>(demo, `boards/${CLASS_BOARD}`)).hidden).toBe(false);
    } finally {
      await demo.close();
    }
  });
});
