// Board HTTP: committed ops page by page and a page's snapshot, both as
// protobuf bytes, for a bearer token that may open the board.

import { create, toBinary } from '@bufbuild/protobuf';
import { timestampFromMs } from '@bufbuild/protobuf/wkt';
import {
  GetOpsResponseSchema,
  PageSnapshotSchema,
} from '@moravine/classroom-kit/generated/moravine/collab/v1/collab_pb';
import type { BoardObject } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import type { World } from '../world';
import { boardAccess } from './access';
import { headSeq, type BoardState } from './board-state';

export const OPS_DEFAULT_LIMIT = 500;
export const OPS_MAX_LIMIT = 2000;

export type HttpAnswer =
  | { status: 200; body: Uint8Array }
  | { status: 400 | 401 | 403 | 404; message: string };

export function bearerToken(authorization: string | undefined): string | null {
  const m = /^Bearer ([^\s]+)$/.exec(authorization ?? '');
  return m ? m[1]! : null;
}

function authorise(world: World, authorization: string | undefined, boardId: string): BoardState | HttpAnswer {
  const auth = world.authenticate(bearerToken(authorization));
  if (!auth) return { status: 401, message: 'missing or unknown bearer token' };
  const board = world.boards.get(boardId);
  if (!board) return { status: 404, message: 'no such board' };
  const access = boardAccess(world, board, auth.account, false);
  if (!access.ok) return { status: 403, message: access.reason };
  return board;
}

/** Parses a non-negative integer query value; absent gives `dflt`, anything else not a number gives null. */
function intParam(v: string | null, dflt: number): number | null {
  if (v === null || v === '') return dflt;
  if (!/^\d{1,16}$/.test(v)) return null;
  return Number(v);
}

export function getOps(world: World, authorization: string | undefined, boardId: string, query: URLSearchParams): HttpAnswer {
  const board = authorise(world, authorization, boardId);
  if ('status' in board) return board;
  const since = intParam(query.get('since'), 0);
  const limitIn = intParam(query.get('limit'), 0);
  if (since === null || limitIn === null) return { status: 400, message: 'since and limit are whole numbers' };
  const limit = limitIn === 0 ? OPS_DEFAULT_LIMIT : Math.min(limitIn, OPS_MAX_LIMIT);
  const page = query.get('page');
  const ops = [];
  let more = false;
  for (let i = since; i < board.log.length; i++) {
    const c = board.log[i]!;
    if (page !== null && page !== '' && c.op.pageId !== page) continue;
    if (ops.length === limit) {
      more = true;
      break;
    }
    ops.push({ seq: BigInt(c.seq), op: c.op, uid: c.uid, late: c.late, serverTs: timestampFromMs(c.serverTs) });
  }
  const body = toBinary(GetOpsResponseSchema, create(GetOpsResponseSchema, { ops, headSeq: BigInt(headSeq(board)), more }));
  return { status: 200, body };
}

function byZ(a: BoardObject, b: BoardObject): number {
  if (a.zKey !== b.zKey) return a.zKey < b.zKey ? -1 : 1;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

/** `unmade`: the snapshot of a page not snapshotted yet, the empty page before its first op. */
export function getSnapshot(world: World, authorization: string | undefined, boardId: string, pageId: string, unmade = false): HttpAnswer {
  const board = authorise(world, authorization, boardId);
  if ('status' in board) return board;
  const page = board.pages.get(pageId);
  if (!page || page.deleted) return { status: 404, message: 'no such page' };
  if (unmade) return { status: 200, body: toBinary(PageSnapshotSchema, create(PageSnapshotSchema, { pageId, seq: 0n, objects: [] })) };
  const objects = [...page.objects.values()].map((o) => ({ ...o.obj, uid: o.owner })).sort(byZ);
  const body = toBinary(
    PageSnapshotSchema,
    create(PageSnapshotSchema, { pageId, seq: BigInt(headSeq(board)), objects, view: page.view ?? undefined }),
  );
  return { status: 200, body };
}
