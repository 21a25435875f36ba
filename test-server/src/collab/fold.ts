// The server's op fold: decides whether one op commits and, if it does,
// applies it to the board and returns its committed (canonical) form. The
// hub around it assigns the seq, appends to the log, answers and
// broadcasts; op-id idempotency is also the hub's.
//
// Atomic: every check runs before the first change, so a refused op leaves
// the board exactly as it was.

import { fromBinary, toBinary } from '@bufbuild/protobuf';
import { OpSchema, RejectReason, type Op } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { ownWorkAfterEnd } from './access';
import { sameMessage } from './same-message';
import type { BoardState } from './board-state';
import {
  setBoardOptions,
  setBoardVisible,
  setPermission,
  setPlayback,
  setShowcase,
  setStageFrame,
  setStageSource,
  setViewLock,
  tabsChanged,
} from './fold-board';
import {
  addObject,
  clearPage,
  deleteObject,
  ownWorkspace,
  reorder,
  restore,
  setProps,
  setView,
  textLock,
  transformObjects,
} from './fold-objects';
import { addPage, deletePage, setAssignmentState, setCurrentPage, setPageBackground, setWorkDone } from './fold-pages';
import { OP_MAX_BYTES, STALE_AFTER_MS, type Actor, type Ctx, type FoldEnv, type FoldResult, type Step } from './fold-types';

export type { Actor, BoardEffect, FoldEnv, FoldResult } from './fold-types';
export { OP_MAX_BYTES, RESTORE_WINDOW_MS, STALE_AFTER_MS, TEXT_MAX } from './fold-types';
export { showcasePerm } from './fold-board';

type Kind = NonNullable<Op['kind']['case']>;

/** Kinds only the server itself makes (from the control API). */
const SERVER_ONLY: ReadonlySet<Kind> = new Set<Kind>(['tabsChanged', 'setAssignmentState']);
/** What a student's client sends for its own objects, on every board kind. */
const STUDENT_OBJECT_KINDS: ReadonlySet<Kind> = new Set<Kind>(['addObject', 'setProps', 'delete', 'reorder', 'transformObjects']);
/** What the owner of a work board also sends there. */
const OWNER_PAGE_KINDS: ReadonlySet<Kind> = new Set<Kind>(['addPage', 'deletePage', 'setPageBackground']);

/** A group board is presented while the class board's stage shows it. */
function groupPresented(ctx: Ctx): boolean {
  const cls = ctx.env.lookupBoard?.(ctx.board.parentBoardId);
  return cls?.stage?.boardId === ctx.board.id;
}

/** Who may send this kind here at all; the per-object rules come later. */
function kindRefusal(ctx: Ctx, kind: Kind): RejectReason | null {
  const { actor, board } = ctx;
  if (actor.system) return null;
  if (SERVER_ONLY.has(kind)) return RejectReason.NO_PERMISSION;
  if (kind === 'setCurrentPage' && board.kind === 'GROUP') {
    // Group members turn pages on their own machines, except while the
    // group presents: then teachers and members lead, with or without
    // write access (a presented board is view-only).
    if (!groupPresented(ctx)) return RejectReason.NO_PERMISSION;
    return actor.staff || board.members.has(actor.uid) ? null : RejectReason.NO_PERMISSION;
  }
  if (actor.staff) return null;
  // The owner turns the pages of their work even while locked out of writing.
  if (kind === 'setCurrentPage') return ownWorkspace(ctx) ? null : RejectReason.NO_PERMISSION;
  const sends =
    STUDENT_OBJECT_KINDS.has(kind) ||
    (ownWorkspace(ctx) && OWNER_PAGE_KINDS.has(kind)) ||
    (board.kind === 'GROUP' && kind === 'addPage');
  return sends && actor.canWrite ? null : RejectReason.NO_PERMISSION;
}

function stale(kind: Kind, env: FoldEnv): boolean {
  if (kind !== 'setPermission' && kind !== 'clearPage') return false;
  return env.sentAt !== null && env.now - env.sentAt > STALE_AFTER_MS;
}

function step(ctx: Ctx): Step {
  const k = ctx.op.kind;
  switch (k.case) {
    case 'addObject':
      return addObject(ctx, k.value);
    case 'setProps':
      return setProps(ctx, k.value);
    case 'delete':
      return deleteObject(ctx, k.value);
    case 'reorder':
      return reorder(ctx, k.value);
    case 'transformObjects':
      return transformObjects(ctx, k.value);
    case 'clearPage':
      return clearPage(ctx, k.value);
    case 'restore':
      return restore(ctx, k.value);
    case 'textLock':
      return textLock(ctx, k.value);
    case 'setView':
      return setView(ctx, k.value);
    case 'addPage':
      return addPage(ctx, k.value);
    case 'deletePage':
      return deletePage(ctx, k.value);
    case 'setCurrentPage':
      return setCurrentPage(ctx, k.value);
    case 'setPageBackground':
      return setPageBackground(ctx, k.value);
    case 'setWorkDone':
      return setWorkDone(ctx, k.value);
    case 'setAssignmentState':
      return setAssignmentState(ctx, k.value);
    case 'setPermission':
      return setPermission(ctx, k.value);
    case 'setBoardVisible':
      return setBoardVisible(ctx, k.value);
    case 'setViewLock':
      return setViewLock(ctx, k.value);
    case 'setBoardOptions':
      return setBoardOptions(ctx, k.value);
    case 'setShowcase':
      return setShowcase(ctx, k.value);
    case 'setStageSource':
      return setStageSource(ctx, k.value);
    case 'setStageFrame':
      return setStageFrame(ctx, k.value);
    case 'tabsChanged':
      return tabsChanged(ctx, k.value);
    case 'setPlayback':
      return setPlayback(ctx, k.value);
    default:
      return { reason: RejectReason.UNSPECIFIED };
  }
}

const no = (reason: RejectReason): FoldResult => ({ ok: false, reason });

/**
 * Folds one op into the board. Order of the checks: board closed (its
 * owner's work on a work board passes), group ended (late flushes pass),
 * size, op without a kind, who may send the kind, staleness, then the
 * kind's own checks. Ops the server makes itself (actor.system) skip the
 * board-state and permission checks.
 */
export function foldOp(board: BoardState, op: Op, actor: Actor, env: FoldEnv): FoldResult {
  if (!actor.system) {
    if (board.closed && !ownWorkAfterEnd(board, actor.uid)) return no(RejectReason.BOARD_CLOSED);
    if (board.groupEnded && !env.late) return no(RejectReason.GROUP_ENDED);
  }
  const bytes = toBinary(OpSchema, op);
  if (bytes.length > OP_MAX_BYTES) return no(RejectReason.OP_TOO_LARGE);
  const kind = op.kind.case;
  if (kind === undefined) return no(RejectReason.UNSPECIFIED);
  // The fold's own copy, read back from the bytes the size check made: cheaper than a reflective clone.
  const ctx: Ctx = { board, op: fromBinary(OpSchema, bytes), actor, env, student: !actor.staff && !actor.system };
  const denied = kindRefusal(ctx, kind);
  if (denied !== null) return no(denied);
  if (stale(kind, env)) return no(RejectReason.STALE);
  const s = step(ctx);
  if ('reason' in s) return no(s.reason);
  const effects = s.commit();
  // Unchanged, the op's bytes are already at hand for the broadcast.
  const changed = !sameMessage(op, ctx.op);
  return { ok: true, op: ctx.op, changed, bytes: changed ? toBinary(OpSchema, ctx.op) : bytes, effects };
}
