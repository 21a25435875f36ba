// The test-only control API under /__test: reset, the clock, faults,
// inspection of connections and boards, and the teacher and school actions
// tests need without a teacher's client. It exists only in test mode.

import type { IncomingMessage, ServerResponse } from 'node:http';
import { create, toJson } from '@bufbuild/protobuf';
import { BoardObjectSchema, OpSchema, type Op } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { isStaff } from './collab/access';
import { revokeSession } from './graphql/common';
import { headSeq, livePages, type BoardState } from './collab/board-state';
import { opFromJson, receivedJson, type CollabHub, type Conn } from './collab/hub';
import { brokenBundleOf } from './app-files';
import { FAULT_KINDS, type FaultKind } from './faults';
import { HttpError, optNum, optStr, optStrList, readBody, readJson, SCHOOL_FILE_MAX, sendJson, str } from './http-util';
import { handleRtControl } from './rt/control';
import { handleUpdateControl } from './update/control';
import { handleFocusControl } from './graphql/focus-faults';
import { handleRoomControl } from './graphql/room-control';
import { handleStorageControl, putSchoolFile } from './storage/control';
import { handleStandIns } from './media/stand-ins';
import { signedGetUrl } from './storage/signing';
import type { ServerContext } from './server';
import type { Seed } from './world';

function connView(c: Conn, withFrames: boolean) {
  return {
    id: c.id,
    board: c.board?.id ?? null,
    watchSession: c.watchSession || null,
    uid: c.account?.id ?? null,
    // The token is a secret even here: only its presence is shown.
    protocols: c.protocols.map((p) => (p.startsWith('bearer.') ? 'bearer.<token>' : p)),
    flushOnly: c.flushOnly,
    greeted: c.greeted,
    canWrite: c.canWrite,
    opened: c.opened,
    closed: c.closed,
    frames: withFrames ? c.received.map(receivedJson) : c.received.length,
  };
}

function boardView(b: BoardState) {
  return {
    id: b.id,
    kind: b.kind,
    sessionId: b.sessionId,
    headSeq: headSeq(b),
    perm: b.perm,
    closed: b.closed,
    hidden: b.hidden,
    removed: b.removed,
    viewLocked: b.viewLocked,
    currentPageId: b.currentPageId,
    groupId: b.groupId,
    groupEnded: b.groupEnded,
    members: [...b.members],
    pages: livePages(b).map((p) => ({
      id: p.id,
      idx: p.idx,
      objects: [...p.objects.values()].map((o) => ({ owner: o.owner, object: toJson(BoardObjectSchema, o.obj) })),
      clearedSeq: p.clearedSeq,
      ...(p.broadcastId ? { broadcastId: p.broadcastId, dueAtMs: p.dueAtMs, doneAtMs: p.doneAtMs, doneLate: p.doneLate, withdrawn: p.withdrawn } : {}),
    })),
  };
}

function boardOf(ctx: ServerContext, id: string): BoardState {
  const b = ctx.world.boards.get(id);
  if (!b) throw new HttpError(404, `no board ${id}`);
  return b;
}

let controlOpSeq = 0;

function commitAs(ctx: ServerContext, board: BoardState, uid: string, op: Op, system = false) {
  const account = ctx.world.accounts.get(uid);
  if (!account) throw new HttpError(404, `no account ${uid}`);
  if (!op.opId) op.opId = `control-${Date.now().toString(36)}-${++controlOpSeq}`;
  const res = ctx.hub.commit(board, op, account, isStaff(ctx.world, board, account), { flushOnly: false, skewMs: 0, system });
  return res.outcome.ok
    ? { ok: true, seq: res.outcome.seq, repeat: res.repeat }
    : { ok: false, reason: res.outcome.reason, repeat: res.repeat };
}

/** The first teacher of the board's session: who the school's own actions are made by. */
function leadOf(ctx: ServerContext, board: BoardState): string {
  const lead = ctx.world.subjectOfSession(board.sessionId)?.teacherIds[0];
  if (!lead) throw new HttpError(409, `board ${board.id} has no teacher`);
  return lead;
}

/** A sub-board's tab changed: the class board it belongs to carries the server's TabsChanged. */
function announceTabs(ctx: ServerContext, tabId: string): void {
  const tab = ctx.world.boards.get(tabId);
  const parent = tab && (ctx.world.boards.get(tab.parentBoardId) ?? ctx.world.boards.get(ctx.world.sessions.get(tab.sessionId)?.classBoardId ?? ''));
  if (!parent) return;
  commitAs(ctx, parent, leadOf(ctx, parent), create(OpSchema, { kind: { case: 'tabsChanged', value: { tabBoardId: tabId } } }), true);
}

export async function handleControl(ctx: ServerContext, req: IncomingMessage, res: ServerResponse, path: string): Promise<void> {
  const method = req.method ?? 'GET';
  const parts = path.split('/').filter(Boolean).map(decodeURIComponent); // ["__test", ...]
  const [, what, id, action] = parts;
  const hub: CollabHub = ctx.hub;
  const body = method === 'POST' ? await readJson(req) : {};
  if (what === 'stand-ins' && handleStandIns({ world: ctx.world, now: ctx.clock.now(), baseUrl: `http://${req.headers.host ?? '127.0.0.1'}` }, method, id, body, res)) return;
  if (what === 'rt') return handleRtControl(ctx, req, res, method, parts.slice(2), body);
  if (what === 'update' && id === undefined) return handleUpdateControl(ctx.update, method, body, res);
  if (what === 'room' && action === 'lesson' && id !== undefined) return ctx.lessons.handle(method, id, body, res);
  if (what === 'room') return handleRoomControl({ world: ctx.world, rt: ctx.rt, collab: hub, now: ctx.clock.now() }, method, parts.slice(2), body, res);
  if (what === 'focus') return handleFocusControl({ world: ctx.world, rt: ctx.rt, faults: ctx.faults, log: ctx.gql.log }, method, parts.slice(2), body, res);

  if (what === 'graphql' && id === 'counts') {
    // Reads per operation since the log was last cleared.
    const counts: Record<string, number> = {};
    for (const e of ctx.gql.log) counts[e.operationName ?? ''] = (counts[e.operationName ?? ''] ?? 0) + 1;
    return sendJson(res, 200, counts);
  }
  if (what === 'graphql' && id === 'log') {
    if (method === 'DELETE') ctx.gql.log.length = 0;
    return sendJson(res, 200, ctx.gql.log);
  }
  if (what === 'reset' && method === 'POST') {
    ctx.reset(body.seed as Seed | undefined, optNum(body.now, 'now'), body.frozen === true);
    return sendJson(res, 200, { ok: true });
  }
  if (what === 'bundle') {
    if (!ctx.app) throw new HttpError(404, 'no front end is served (start with --app)');
    if (method === 'POST') ctx.app.broken = brokenBundleOf(body.broken);
    return sendJson(res, 200, { broken: ctx.app.broken });
  }
  if (what === 'clock') {
    if (method === 'POST') {
      if (body.real === true) ctx.clock.reset();
      const now = optNum(body.now, 'now');
      const advance = optNum(body.advanceMs, 'advanceMs');
      if (typeof body.frozen === 'boolean') ctx.clock.freeze(body.frozen);
      if (now !== undefined) ctx.clock.set(now);
      if (advance !== undefined) ctx.clock.advance(advance);
    }
    return sendJson(res, 200, { now: ctx.clock.now(), frozen: ctx.clock.frozen });
  }
  if (what === 'tickets' && id === undefined) {
    if (method === 'POST') {
      const ms = optNum(body.lifetimeMs, 'lifetimeMs');
      if (ms === undefined || ms <= 0) throw new HttpError(400, 'lifetimeMs must be a positive number');
      ctx.world.ticketMs = ms;
    }
    return sendJson(res, 200, { lifetimeMs: ctx.world.ticketMs });
  }
  if (what === 'fault') {
    if (method === 'GET') return sendJson(res, 200, ctx.faults.all());
    if (method === 'DELETE') {
      if (id === undefined) ctx.faults.clear();
      else if (!ctx.faults.remove(Number(id))) throw new HttpError(404, `no fault ${id}`);
      return sendJson(res, 200, { ok: true });
    }
    if (method === 'POST') {
      const kind = str(body.kind, 'kind') as FaultKind;
      if (!FAULT_KINDS.includes(kind)) throw new HttpError(400, `kind must be one of ${FAULT_KINDS.join(', ')}`);
      const f = ctx.faults.add({
        kind,
        board: optStr(body.board, 'board'),
        uid: optStr(body.uid, 'uid'),
        conn: optNum(body.conn, 'conn'),
        path: optStr(body.path, 'path'),
        operation: optStr(body.operation, 'operation'),
        count: optNum(body.count, 'count'),
        ms: optNum(body.ms, 'ms'),
        jitter: optNum(body.jitter, 'jitter'),
        status: optNum(body.status, 'status'),
        code: optStr(body.code, 'code'),
        reason: optStr(body.reason, 'reason'),
        message: optStr(body.message, 'message'),
        extensions: typeof body.extensions === 'object' && body.extensions !== null ? (body.extensions as Record<string, unknown>) : undefined,
      });
      return sendJson(res, 200, f);
    }
  }
  if (what === 'close' && method === 'POST') {
    const code = optNum(body.code, 'code');
    if (code === undefined || !Number.isInteger(code) || code < 1000 || code > 4999) throw new HttpError(400, 'code must be a close code');
    const board = optStr(body.board, 'board');
    const uid = optStr(body.uid, 'uid');
    const conn = optNum(body.conn, 'conn');
    const n = hub.closeWhere(
      (c) =>
        (board === undefined || c.board?.id === board) &&
        (uid === undefined || c.account?.id === uid) &&
        (conn === undefined || c.id === conn),
      code,
      optStr(body.reason, 'reason') ?? '',
    );
    return sendJson(res, 200, { closed: n });
  }
  if (what === 'connections' && method === 'GET') {
    const q = new URL(req.url ?? '/', 'http://x').searchParams;
    const list = hub
      .connections()
      .filter((c) => (!q.get('board') || c.board?.id === q.get('board')) && (!q.get('uid') || c.account?.id === q.get('uid')));
    if (id !== undefined) {
      const c = list.find((x) => x.id === Number(id));
      if (!c) throw new HttpError(404, `no connection ${id}`);
      return sendJson(res, 200, connView(c, true));
    }
    return sendJson(res, 200, list.map((c) => connView(c, q.get('frames') === '1')));
  }
  if (what === 'assets' && id !== undefined && method === 'PUT') {
    // A file of the school's own (a teacher's photo, a page background): served at once, visible to everyone.
    const data = await readBody(req, SCHOOL_FILE_MAX);
    const mime = (req.headers['content-type'] ?? 'application/octet-stream').toLowerCase();
    const now = ctx.clock.now();
    putSchoolFile(ctx.world, id, mime, data, now);
    return sendJson(res, 200, { id, path: `/edu/assets/${encodeURIComponent(id)}`, url: signedGetUrl(`http://${req.headers.host ?? '127.0.0.1'}`, id, now) });
  }
  const tabsChanged = (tabId: string) => announceTabs(ctx, tabId);
  if (handleStorageControl({ world: ctx.world, now: ctx.clock.now(), baseUrl: `http://${req.headers.host ?? '127.0.0.1'}`, tabsChanged }, method, parts.slice(1), body, res)) return;
  if (what === 'tokens' && method === 'POST') {
    if (id === 'revoke') {
      const token = str(body.token, 'token');
      if (!ctx.world.tokens.has(token)) throw new HttpError(404, 'no such token');
      revokeSession({ rt: ctx.rt, collab: hub }, ctx.world, token, optStr(body.reason, 'reason') ?? null);
      return sendJson(res, 200, { ok: true });
    }
    const accountId = str(body.accountId, 'accountId');
    if (!ctx.world.accounts.has(accountId)) throw new HttpError(404, `no account ${accountId}`);
    return sendJson(res, 200, { token: ctx.world.issueToken(accountId, optStr(body.deviceKey, 'deviceKey') ?? null) });
  }
  if (what === 'boards' && id !== undefined) {
    const board = boardOf(ctx, id);
    if (method === 'GET' && action === undefined) return sendJson(res, 200, boardView(board));
    if (method === 'GET' && action === 'log') {
      return sendJson(res, 200, board.log.map((c) => ({ seq: c.seq, uid: c.uid, late: c.late, serverTs: c.serverTs, op: toJson(OpSchema, c.op) })));
    }
    if (method === 'POST') {
      switch (action) {
        case 'op': {
          const op = opFromJsonChecked(body.op);
          const uid = optStr(body.as, 'as') ?? leadOf(ctx, board);
          return sendJson(res, 200, commitAs(ctx, board, uid, op, body.system === true));
        }
        case 'permission': {
          const writers = optStrList(body.writers, 'writers');
          if (writers) board.perm.writers = [...new Set(writers)];
          if (typeof body.writersAuto === 'boolean') board.perm.writersAuto = body.writersAuto;
          const stage = optStr(body.stageUid, 'stageUid');
          if (stage !== undefined) board.perm.stageUid = stage;
          if (typeof body.ownerLocked === 'boolean') board.perm.ownerLocked = body.ownerLocked;
          board.perm.version += 1;
          hub.permChanged(board, optStr(body.as, 'as') ?? leadOf(ctx, board));
          return sendJson(res, 200, { version: board.perm.version });
        }
        case 'visible': {
          if (typeof body.visible !== 'boolean') throw new HttpError(400, 'visible must be true or false');
          const op = create(OpSchema, { kind: { case: 'setBoardVisible', value: { visible: body.visible } } });
          const done = commitAs(ctx, board, leadOf(ctx, board), op, true);
          if (board.kind === 'TAB' || board.kind === 'SCREEN') announceTabs(ctx, board.id);
          return sendJson(res, 200, done);
        }
        case 'unsent': {
          // What a device of the owner would say at its next Hello.
          if (board.kind !== 'WORKSPACE') throw new HttpError(409, `${board.id} is not a work board`);
          const key = str(body.deviceKey, 'deviceKey');
          const ops = optNum(body.ops, 'ops') ?? 0;
          if (ops > 0) board.unsent.set(key, ops);
          else board.unsent.delete(key);
          return sendJson(res, 200, { unsent: Object.fromEntries(board.unsent) });
        }
        case 'close':
          hub.closeBoard(board);
          return sendJson(res, 200, { ok: true });
        case 'end-group':
          if (board.kind !== 'GROUP') throw new HttpError(409, `${board.id} is not a group board`);
          hub.endGroup(board);
          return sendJson(res, 200, { ok: true });
        case 'members': {
          if (board.kind !== 'GROUP') throw new HttpError(409, `${board.id} is not a group board`);
          for (const uid of optStrList(body.add, 'add') ?? []) hub.addMember(board, uid);
          for (const uid of optStrList(body.remove, 'remove') ?? []) hub.removeMember(board, uid);
          return sendJson(res, 200, { members: [...board.members] });
        }
        case 'remove':
          if (board.kind !== 'TAB' && board.kind !== 'SCREEN') throw new HttpError(409, `${board.id} is not a sub-board`);
          hub.removeTab(board);
          announceTabs(ctx, board.id);
          return sendJson(res, 200, { ok: true });
      }
    }
  }
  throw new HttpError(404, `no control route ${method} ${path}`);
}

function opFromJsonChecked(json: unknown): Op {
  try {
    return opFromJson(json);
  } catch (e) {
    throw new HttpError(400, `op is not an Op in protobuf JSON form: ${(e as Error).message}`);
  }
}
