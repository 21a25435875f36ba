// Who may open which board, who may write on it and who may flush to it.
// The close codes are the ones board clients act on.

import type { Account, World } from '../world';
import type { BoardState } from './board-state';

/** Protocol error: an unknown proto_version, a first frame that is not a Hello, a frame that is not a ClientFrame. */
export const CLOSE_PROTOCOL = 1002;
/**
 * The lesson's end: a normal closure, so the client connects again and its
 * next HelloOk says the board is closed (PermChanged has no such flag).
 */
export const CLOSE_LESSON_ENDED = 1000;
export const CLOSE_RATE = 1008;
/** A fault of this server while handling a frame: the client reconnects. */
export const CLOSE_INTERNAL = 1011;
export const CLOSE_OVERFLOW = 1013;
export const CLOSE_REVOKED = 4401;
export const CLOSE_FORBIDDEN = 4403;
export const CLOSE_NO_BOARD = 4404;
export const CLOSE_SHOWCASE_ENDED = 4410;
export const CLOSE_TAB_HIDDEN = 4411;
export const CLOSE_NOT_GROUP_MEMBER = 4412;

export type Access = { ok: true; staff: boolean } | { ok: false; code: number; reason: string };

export function isStaff(world: World, board: BoardState, account: Account): boolean {
  return account.role !== 'STUDENT' && world.staffOf(board.sessionId).has(account.id);
}

/** Whether the class board of the board's session currently shows this workspace. */
export function isShowcased(world: World, board: BoardState): boolean {
  const session = world.sessions.get(board.sessionId);
  const cls = session ? world.boards.get(session.classBoardId) : undefined;
  return !!cls?.showcase && cls.showcase.workspaceId === board.id;
}

export function boardAccess(world: World, board: BoardState, account: Account, flushOnly: boolean): Access {
  const subBoard = board.kind === 'TAB' || board.kind === 'SCREEN';
  if (subBoard && board.removed) return { ok: false, code: CLOSE_TAB_HIDDEN, reason: 'tab removed' };
  if (isStaff(world, board, account)) return { ok: true, staff: true };
  const student = world.studentsOf(board.sessionId).has(account.id);
  if (!student) return { ok: false, code: CLOSE_FORBIDDEN, reason: 'not in this class' };
  switch (board.kind) {
    case 'CLASS':
      return { ok: true, staff: false };
    case 'WORKSPACE':
      if (board.ownerUid === account.id) return { ok: true, staff: false };
      if (flushOnly) return { ok: false, code: CLOSE_NOT_GROUP_MEMBER, reason: 'no right to flush' };
      return isShowcased(world, board)
        ? { ok: true, staff: false }
        : { ok: false, code: CLOSE_SHOWCASE_ENDED, reason: 'not shown' };
    case 'GROUP':
      if (board.members.has(account.id)) return { ok: true, staff: false };
      if (flushOnly && board.pastMembers.has(account.id)) return { ok: true, staff: false };
      return { ok: false, code: CLOSE_NOT_GROUP_MEMBER, reason: 'not a member' };
    case 'TAB':
    case 'SCREEN':
      if (flushOnly) return { ok: false, code: CLOSE_NOT_GROUP_MEMBER, reason: 'no right to flush' };
      if (board.hidden) return { ok: false, code: CLOSE_TAB_HIDDEN, reason: 'tab hidden' };
      return { ok: true, staff: false };
  }
}

/**
 * A student's own work outlives its lesson. Once the work board is closed
 * its owner's client turns view only, so whatever it still sends was drawn
 * before it heard of the close (offline, or queued for the next start): it
 * is taken as a late flush, never refused, so no work is lost.
 */
export function ownWorkAfterEnd(board: BoardState, uid: string): boolean {
  return board.closed && board.kind === 'WORKSPACE' && board.ownerUid === uid;
}

/**
 * can_write of one connection, or of one op when `late` (made before its
 * group went back to the main room, sent by a flush-only connection, or the
 * owner's work after the lesson): late ops are judged by the membership the
 * author had. A closed board is view only for everyone; only its owner's
 * late work still lands on a work board.
 */
export function canWrite(board: BoardState, uid: string, staff: boolean, late = false): boolean {
  if (board.closed) return late && ownWorkAfterEnd(board, uid) && !board.perm.ownerLocked;
  if (staff) return true;
  switch (board.kind) {
    case 'CLASS':
      return board.perm.writers.includes(uid) || (board.perm.stageUid !== '' && board.perm.stageUid === uid);
    case 'WORKSPACE':
      return board.ownerUid === uid && !board.perm.ownerLocked;
    case 'GROUP':
      if (late) return board.members.has(uid) || board.pastMembers.has(uid);
      return board.members.has(uid) && !board.groupEnded;
    case 'TAB':
    case 'SCREEN':
      return false;
  }
}
