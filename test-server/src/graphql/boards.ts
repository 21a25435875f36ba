// Boards as the board-sync side holds them: reading one, the student's own
// work board (made on first use), handing in work, and photo uploads with
// their per-board limits.

import { create } from '@bufbuild/protobuf';
import { OpSchema, RejectReason } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { boardAccess, canWrite, CLOSE_NO_BOARD, CLOSE_TAB_HIDDEN, isStaff } from '../collab/access';
import { livePages, newBoard, type BoardState } from '../collab/board-state';
import type { Account, Asset, ClassSession, World } from '../world';
import { randomId } from '../world';
import { boardOf, checkScope, inClass, iso, isoOrNull, studentOnly, viewerOf, type Ports, type Root } from './common';
import { refusal, type GqlContext } from './endpoint';
import { signedPutUrl } from '../storage/signing';
import { assetUrl, boardView } from './views';

export const IMAGE_MAX_BYTES = 10 * 1024 * 1024;
/** Photos a student may put on a board of this kind. */
export const IMAGE_LIMITS: Partial<Record<BoardState['kind'], number>> = { WORKSPACE: 10, GROUP: 20 };
const UPLOAD_MIMES = new Set(['image/jpeg', 'image/png', 'image/heic', 'image/heif']);

/** A board the viewer may open, else the refusal that says why not. */
function readable(ctx: GqlContext, id: unknown): { board: BoardState; viewer: Account } {
  const viewer = viewerOf(ctx);
  const board = boardOf(ctx.world, id);
  checkScope(ctx, board.sessionId);
  const access = boardAccess(ctx.world, board, viewer, false);
  if (!access.ok) {
    if (access.code === CLOSE_NO_BOARD || access.code === CLOSE_TAB_HIDDEN) throw refusal('NOT_FOUND', 'Không có bảng này');
    throw refusal('FORBIDDEN', 'Bạn không mở được bảng này');
  }
  return { board, viewer };
}

function workspaceOf(world: World, sessionId: string, accountId: string): BoardState | undefined {
  for (const b of world.boards.values()) if (b.kind === 'WORKSPACE' && b.sessionId === sessionId && b.ownerUid === accountId) return b;
  return undefined;
}

/** The student's work board of the session, made on first use. */
export function workspaceFor(world: World, session: ClassSession, accountId: string): BoardState {
  const found = workspaceOf(world, session.id, accountId);
  if (found) return found;
  const id = `brd-bai-${accountId.replace(/^u-/, '')}-${session.id}`;
  const board = newBoard({ id, kind: 'WORKSPACE', sessionId: session.id, ownerUid: accountId, pages: [`${id}-p1`] });
  world.boards.set(id, board);
  return board;
}

function counted(board: BoardState, viewer: Account, purpose: string): boolean {
  return purpose === 'IMAGE' && viewer.role === 'STUDENT' && IMAGE_LIMITS[board.kind] !== undefined;
}

function photosOn(world: World, boardId: string): Asset[] {
  return [...world.assets.values()].filter((a) => a.boardId === boardId && a.purpose === 'IMAGE' && a.completedAt !== null);
}

function limitRefusal(limit: number) {
  return refusal('FORBIDDEN', `Bài đã đủ ${limit} ảnh`, { reason: 'IMAGE_LIMIT', limit });
}

/** Another account's asset: the school's own files, or a photo on a board the viewer may open. */
function assetVisible(ctx: GqlContext, asset: Asset, viewer: Account): boolean {
  if (asset.boardId === '') return true;
  const board = ctx.world.boards.get(asset.boardId);
  return !!board && boardAccess(ctx.world, board, viewer, false).ok;
}

let workDoneSeq = 0;

export function boardsRoot(ports: Ports): Root {
  return {
    board({ id }, ctx) {
      const { board, viewer } = readable(ctx, id);
      return boardView(ctx, board, viewer);
    },

    pastSessionBoards({ sessionId }, ctx) {
      const c = inClass(ctx, sessionId);
      if (c.session.status !== 'ENDED') return [];
      return [...ctx.world.boards.values()]
        .filter((b) => b.sessionId === c.session.id && boardAccess(ctx.world, b, c.viewer, false).ok)
        .map((b) => boardView(ctx, b, c.viewer));
    },

    // A query that acts: the same board however often it is asked.
    ensureWorkspace({ sessionId }, ctx) {
      const c = inClass(ctx, sessionId);
      studentOnly(c);
      const { world } = ctx;
      if (!workspaceOf(world, c.session.id, c.viewer.id) && c.session.status === 'ENDED') throw refusal('NOT_FOUND', 'Buổi học đã kết thúc');
      return boardView(ctx, workspaceFor(world, c.session, c.viewer.id), c.viewer);
    },

    markWorkDone({ broadcastId, done }, ctx) {
      const viewer = viewerOf(ctx);
      const { world, now } = ctx;
      const bc = String(broadcastId);
      let found: { board: BoardState; pageId: string } | null = null;
      for (const b of world.boards.values()) {
        if (b.kind !== 'WORKSPACE' || b.ownerUid !== viewer.id) continue;
        const p = livePages(b).find((x) => x.broadcastId === bc && !x.withdrawn);
        if (p) found = { board: b, pageId: p.id };
      }
      if (!found) throw refusal('NOT_FOUND', 'Không có bài được giao này');
      const { board, pageId } = found;
      checkScope(ctx, board.sessionId);
      const page = board.pages.get(pageId)!;
      const wasDone = page.doneAtMs !== 0;
      const changed = wasDone !== (done === true);
      if (changed) {
        // The server makes the hand-in op (a client may not send one); after the lesson nobody hands in.
        if (board.closed) throw refusal('FORBIDDEN', 'Bài đã đóng', { reason: 'BOARD_CLOSED' });
        const op = create(OpSchema, {
          opId: `gql-done-${now.toString(36)}-${++workDoneSeq}`,
          pageId,
          kind: { case: 'setWorkDone', value: { broadcastId: bc, done: done === true, atMs: 0n, late: false } },
        });
        if (ports.collab) {
          const res = ports.collab.commit(board, op, viewer, false, { flushOnly: false, skewMs: 0, system: true });
          if (!res.outcome.ok) throw refusal('FORBIDDEN', 'Chưa nộp được bài', { reason: RejectReason[res.outcome.reason] ?? 'REJECTED' });
        } else {
          page.doneAtMs = done === true ? now : 0;
          page.doneLate = done === true && page.dueAtMs > 0 && now > page.dueAtMs;
        }
      }
      return {
        broadcastId: bc,
        workspaceId: board.id,
        done: page.doneAtMs !== 0,
        doneAt: isoOrNull(page.doneAtMs),
        late: page.doneLate,
        dueAt: isoOrNull(page.dueAtMs),
        serverNow: iso(now),
        changed,
      };
    },

    // A query that acts: repeated with the same request id it gives the same
    // asset; only a completed upload counts against the limit.
    boardUploadUrl({ boardId, mime, bytes, purpose }, ctx) {
      const { board, viewer } = readable(ctx, boardId);
      const { world } = ctx;
      const kind = purpose === 'SNAPSHOT' ? 'SNAPSHOT' : 'IMAGE';
      const type = String(mime).toLowerCase();
      const size = Number(bytes);
      if (!canWrite(board, viewer.id, isStaff(world, board, viewer))) throw refusal('FORBIDDEN', 'Bạn không viết được lên bảng này');
      if (!UPLOAD_MIMES.has(type)) throw refusal('BAD_REQUEST', 'Chỉ nhận ảnh JPG, PNG hoặc HEIC');
      if (!(size > 0) || size > IMAGE_MAX_BYTES) throw refusal('BAD_REQUEST', 'Ảnh quá 10 MB', { reason: 'IMAGE_TOO_LARGE', maxBytes: IMAGE_MAX_BYTES });
      const isCounted = counted(board, viewer, kind);
      const limit = IMAGE_LIMITS[board.kind] ?? 0;
      let asset = ctx.requestId
        ? [...world.assets.values()].find(
            (a) => a.requestId === ctx.requestId && a.accountId === viewer.id && a.boardId === board.id && a.mime === type && a.bytes === size && a.purpose === kind,
          )
        : undefined;
      if (!asset) {
        if (isCounted && photosOn(world, board.id).length >= limit) throw limitRefusal(limit);
        asset = { id: `as-${randomId(12)}`, boardId: board.id, accountId: viewer.id, mime: type, bytes: size, purpose: kind, requestId: ctx.requestId, createdAt: ctx.now, completedAt: null, data: null };
        world.assets.set(asset.id, asset);
      }
      const used = photosOn(world, board.id).length + (asset.completedAt === null ? 1 : 0);
      return {
        assetId: asset.id,
        putUrl: signedPutUrl(ctx.baseUrl, asset.id, type, ctx.now),
        putHeaders: [`Content-Type: ${type}`],
        imagesUsed: isCounted ? used : null,
        imagesLimit: isCounted ? limit : null,
      };
    },

    // A query that acts: completing twice completes once (nothing counted or
    // changed again), and asked again it is how any viewer of the board gets
    // a fresh viewing address. An asset this server never handed out, whose
    // bytes never arrived, or that its owner never completed, has none for
    // anyone else.
    completeBoardUpload({ assetId }, ctx) {
      const viewer = viewerOf(ctx);
      const { world } = ctx;
      const asset = world.assets.get(String(assetId));
      const mine = asset?.accountId === viewer.id;
      if (!asset || (!mine && (asset.completedAt === null || !assetVisible(ctx, asset, viewer)))) throw refusal('NOT_FOUND', 'Không có ảnh này');
      if (asset.data === null) throw refusal('BAD_REQUEST', 'Ảnh chưa được tải lên');
      if (mine && asset.completedAt === null) {
        const board = world.boards.get(asset.boardId);
        const limit = board ? (IMAGE_LIMITS[board.kind] ?? 0) : 0;
        if (board && counted(board, viewer, asset.purpose) && photosOn(world, board.id).length >= limit) throw limitRefusal(limit);
        asset.completedAt = ctx.now;
      }
      return assetUrl(ctx, String(assetId));
    },

    studentImageQuota({ boardId }, ctx) {
      const { board, viewer } = readable(ctx, boardId);
      const isCounted = counted(board, viewer, 'IMAGE');
      return {
        counted: isCounted,
        used: isCounted ? photosOn(ctx.world, board.id).length : 0,
        limit: isCounted ? (IMAGE_LIMITS[board.kind] ?? 0) : 0,
        maxBytes: IMAGE_MAX_BYTES,
      };
    },
  };
}
