// A teacher's board actions on a class in progress, under
// /__test/room/<session>/: the class board shown or hidden, a student called
// to the board, the class view (follow lock, the teacher's page, what the
// stage shows), work assigned to a student and a student's work shown to the
// class. Each is committed as the teacher's op on the board, so every board
// connection hears it as a client would (OpBroadcast, PermChanged), and the
// realtime notice the backend sends goes to the class where there is one.

import { create, type MessageInitShape } from '@bufbuild/protobuf';
import { OpSchema, RejectReason, type Op } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import type { BoardState } from '../collab/board-state';
import { livePages, newBoard } from '../collab/board-state';
import { HttpError, optNum, optStr } from '../http-util';
import type { Account, ClassSession } from '../world';
import { randomId } from '../world';
import { workspaceFor } from './boards';
import { badRequest, notFound, teacherOf, type SettingsContext } from './class-settings';
import { DEMO_FORMULA_ID, demoTeacherWritesFormula } from './demo-formula';

type OpKind = MessageInitShape<typeof OpSchema>['kind'];

let actionSeq = 0;

export function classBoardOf(c: SettingsContext, s: ClassSession): BoardState {
  const b = c.world.boards.get(s.classBoardId);
  if (!b) throw notFound(`session ${s.id} has no class board`);
  return b;
}

function hubOf(c: SettingsContext) {
  if (!c.collab) throw new HttpError(409, 'this server runs without board sync');
  return c.collab;
}

/** Commits one op as the teacher (system: with the fields only the school sets); a refusal answers 409 with its reason. */
export function commit(c: SettingsContext, board: BoardState, who: Account, kind: OpKind, opts: { pageId?: string; system?: boolean } = {}): number {
  const op: Op = create(OpSchema, { opId: `teacher-${(++actionSeq).toString(36)}-${randomId(4)}`, pageId: opts.pageId ?? '', kind });
  const res = hubOf(c).commit(board, op, who, true, { flushOnly: false, skewMs: 0, system: opts.system });
  if (!res.outcome.ok) throw new HttpError(409, `refused ${RejectReason[res.outcome.reason] ?? res.outcome.reason}`, 'REJECTED', RejectReason[res.outcome.reason]);
  return res.outcome.seq;
}

function studentId(c: SettingsContext, s: ClassSession, v: unknown): string {
  if (typeof v !== 'string' || v === '') throw badRequest('accountId must be an account id');
  if (!c.world.studentsOf(s.id).has(v)) throw notFound(`${v} is no student of this class`);
  return v;
}

function optBool(v: unknown, name: string): boolean | undefined {
  if (v === undefined) return undefined;
  if (typeof v !== 'boolean') throw badRequest(`${name} must be true or false`);
  return v;
}

/** A stage window in ten-thousandths of the class board's frame, maximised or not; null takes it away. */
function frameOf(v: unknown): { x: number; y: number; w: number; h: number; maximized?: boolean } | null | undefined {
  if (v === undefined || v === null) return v;
  const f = v as Record<string, unknown>;
  const n = (k: string) => {
    const x = f[k];
    if (typeof x !== 'number' || !Number.isInteger(x) || x < 0) throw badRequest(`frame.${k} must be a whole number from 0`);
    return x;
  };
  const maximized = optBool(f.maximized, 'frame.maximized');
  return { x: n('x'), y: n('y'), w: n('w'), h: n('h'), ...(maximized !== undefined ? { maximized } : {}) };
}

/** The board actions; undefined when `action` is none of them. */
export function handleClassBoard(c: SettingsContext, s: ClassSession, action: string | undefined, body: Record<string, unknown>): Record<string, unknown> | undefined {
  const { world, rt, now } = c;
  switch (action) {
    case 'board': {
      const who = teacherOf(world, s, body);
      const shown = optBool(body.shown, 'shown');
      if (shown === undefined) throw badRequest('shown must be true or false');
      const board = classBoardOf(c, s);
      const seq = commit(c, board, who, { case: 'setBoardVisible', value: { visible: shown } });
      rt.notifySession(s.id, 'session.changed', { parts: ['board'] });
      return { boardId: board.id, visible: !board.hidden, seq };
    }
    case 'formula': {
      // The demo teacher's formula, on the class board's first page (once a board).
      teacherOf(world, s, body);
      const board = classBoardOf(c, s);
      demoTeacherWritesFormula(c, s, board);
      return { boardId: board.id, objectId: DEMO_FORMULA_ID };
    }
    case 'stage': {
      // Called to the board: among the writers and at the board; sent back: off the board, still a writer.
      const who = teacherOf(world, s, body);
      if (!('accountId' in body)) throw badRequest('accountId must be a student of the class or null');
      const board = classBoardOf(c, s);
      const uid = body.accountId === null ? '' : studentId(c, s, body.accountId);
      if (uid !== '' && !board.perm.writers.includes(uid)) board.perm.writers = [...board.perm.writers, uid];
      board.perm.stageUid = uid;
      board.perm.version += 1;
      hubOf(c).permChanged(board, who.id);
      rt.notifySession(s.id, 'stage.changed', { parts: ['board'] });
      return { boardId: board.id, stageAccountId: uid || null, permissionVersion: board.perm.version };
    }
    case 'view': {
      const who = teacherOf(world, s, body);
      const board = classBoardOf(c, s);
      const follow = optBool(body.followTeacher, 'followTeacher');
      const pageId = optStr(body.pageId, 'pageId');
      const source = optStr(body.source, 'source');
      const frame = frameOf(body.frame);
      if (follow === undefined && pageId === undefined && source === undefined && frame === undefined) throw badRequest('give followTeacher, pageId, source or frame');
      if (pageId !== undefined && !livePages(board).some((p) => p.id === pageId)) throw notFound(`no page ${pageId} on ${board.id}`);
      if (source !== undefined && source !== '' && source !== board.id && !world.boards.has(source)) throw notFound(`no board ${source}`);
      if (follow !== undefined) commit(c, board, who, { case: 'setViewLock', value: { locked: follow } });
      if (pageId !== undefined) commit(c, board, who, { case: 'setCurrentPage', value: { pageId } }, { pageId });
      if (source !== undefined) {
        commit(c, board, who, { case: 'setStageSource', value: { source: { case: 'boardId', value: source } } });
        rt.notifySession(s.id, 'session.changed', { parts: ['board'] });
      }
      if (frame !== undefined) commit(c, board, who, { case: 'setStageFrame', value: frame === null ? {} : { frame } });
      return { boardId: board.id, followTeacher: board.viewLocked, currentPageId: board.currentPageId || null, stage: board.stage?.boardId || null };
    }
    case 'assign': {
      // A new assigned page on the student's work: what the school's broadcast of an exercise makes.
      const who = teacherOf(world, s, body);
      const accountId = studentId(c, s, body.accountId);
      const title = optStr(body.title, 'title') ?? 'Bài tập';
      const dueInMin = optNum(body.dueInMin, 'dueInMin');
      if (dueInMin !== undefined && !(dueInMin > 0)) throw badRequest('dueInMin must be a positive number of minutes');
      const ws = workspaceFor(world, s, accountId);
      const pageId = `pa-${randomId(6)}`;
      const broadcastId = `bc-${randomId(6)}`;
      const idx = livePages(ws).reduce((m, p) => Math.max(m, p.idx + 1), 0);
      const dueAtMs = dueInMin === undefined ? 0n : BigInt(Math.round(now + dueInMin * 60_000));
      const seq = commit(c, ws, who, { case: 'addPage', value: { pageId, idx, assigned: true, title, broadcastId, dueAtMs } }, { pageId, system: true });
      return { boardId: ws.id, pageId, broadcastId, title, dueAt: dueAtMs === 0n ? null : new Date(Number(dueAtMs)).toISOString(), seq };
    }
    case 'share': {
      // The teacher's screen on the stage: a screen board of its own while it lasts. The stage switches
      // at once; the class hears of the new tab after it, as a client would over a slower read.
      const who = teacherOf(world, s, body);
      const on = optBool(body.on, 'on');
      if (on === undefined) throw badRequest('on must be true or false');
      const board = classBoardOf(c, s);
      const live = [...world.boards.values()].find((b) => b.kind === 'SCREEN' && b.parentBoardId === board.id && !b.removed);
      if (on) {
        if (live) return { boardId: live.id, shareId: board.stage?.shareId || null };
        const id = `brd-man-hinh-${randomId(6)}`;
        world.boards.set(id, newBoard({ id, kind: 'SCREEN', sessionId: s.id, parentBoardId: board.id, pages: [`${id}-p1`] }));
        const shareId = `share-${randomId(6)}`;
        commit(c, board, who, { case: 'setStageSource', value: { source: { case: 'shareId', value: shareId }, screenBoardId: id, shareUid: who.id } });
        commit(c, board, who, { case: 'tabsChanged', value: { tabBoardId: id } }, { system: true });
        rt.notifySession(s.id, 'session.changed', { parts: ['board'] });
        return { boardId: id, shareId };
      }
      if (!live) return { boardId: null, shareId: null };
      commit(c, board, who, { case: 'setStageSource', value: { source: { case: 'boardId', value: '' } } });
      hubOf(c).removeTab(live);
      commit(c, board, who, { case: 'tabsChanged', value: { tabBoardId: live.id } }, { system: true });
      rt.notifySession(s.id, 'session.changed', { parts: ['board'] });
      return { boardId: live.id, shareId: null };
    }
    case 'withdraw': {
      // The teacher puts an assignment away (or back): the school's own change of the page's assignment.
      const who = teacherOf(world, s, body);
      const accountId = studentId(c, s, body.accountId);
      const broadcastId = optStr(body.broadcastId, 'broadcastId');
      if (!broadcastId) throw badRequest('broadcastId must be the assignment’s id');
      const withdrawn = optBool(body.withdrawn, 'withdrawn') ?? true;
      const ws = workspaceFor(world, s, accountId);
      const page = livePages(ws).find((p) => p.broadcastId === broadcastId);
      if (!page) throw notFound(`no assignment ${broadcastId} on ${ws.id}`);
      const value = { broadcastId, dueAtMs: BigInt(page.dueAtMs), withdrawn, doneAtMs: BigInt(page.doneAtMs), doneLate: page.doneLate };
      const seq = commit(c, ws, who, { case: 'setAssignmentState', value }, { pageId: page.id, system: true });
      return { boardId: ws.id, pageId: page.id, broadcastId, withdrawn, seq };
    }
    case 'showcase': {
      const who = teacherOf(world, s, body);
      if (!('accountId' in body)) throw badRequest('accountId must be a student of the class or null');
      const board = classBoardOf(c, s);
      if (body.accountId === null) {
        commit(c, board, who, { case: 'setShowcase', value: { workspaceId: '' } });
        return { boardId: board.id, showcase: null };
      }
      const accountId = studentId(c, s, body.accountId);
      const ws = workspaceFor(world, s, accountId);
      const pageId = optStr(body.pageId, 'pageId') ?? '';
      if (pageId !== '' && !livePages(ws).some((p) => p.id === pageId)) throw notFound(`no page ${pageId} on ${ws.id}`);
      const showName = optBool(body.showName, 'showName') ?? true;
      const ownerLocked = optBool(body.ownerLocked, 'ownerLocked') ?? false;
      commit(c, board, who, { case: 'setShowcase', value: { workspaceId: ws.id, pageId, showName, ownerLocked } });
      return { boardId: board.id, showcase: { workspaceId: ws.id, pageId: pageId || null, ownerUid: accountId, showName, ownerLocked } };
    }
  }
  return undefined;
}
