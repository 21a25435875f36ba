// Board-level ops: permission, visibility, view lock, options, the work
// shown to the class, the stage and media playback. They ignore Op.page_id.

import { clone, create } from '@bufbuild/protobuf';
import { timestampFromMs } from '@bufbuild/protobuf/wkt';
import {
  RejectReason,
  ShowcaseSchema,
  StageFrameSchema,
  StageSourceSchema,
  type SetBoardOptions,
  type SetBoardVisible,
  type SetPermission,
  type SetPlayback,
  type SetShowcase,
  type SetStageFrame,
  type SetStageSource,
  type SetViewLock,
  type Showcase,
  type StageFrame,
  type TabsChanged,
} from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import type { BoardState } from './board-state';
import { accept, refuse, type Ctx, type Step } from './fold-types';

const FRAME_UNIT = 10_000;

/**
 * One ticked or unticked student (add/remove) applies to the set the server
 * holds, so that two teachers ticking at once both count; without a delta
 * the op's full set is taken. The committed op carries the resulting set,
 * which is what receivers copy. The student at the board stays there only
 * while still among the writers, as every client reads it.
 */
export function setPermission(ctx: Ctx, k: SetPermission): Step {
  const perm = ctx.board.perm;
  let writers: string[];
  if (k.add.length > 0 || k.remove.length > 0) {
    const gone = new Set(k.remove);
    writers = [...perm.writers, ...k.add].filter((u) => !gone.has(u));
  } else {
    writers = k.writers;
  }
  writers = [...new Set(writers)];
  k.writers = writers;
  return accept(() => {
    perm.writers = [...writers];
    perm.writersAuto = k.writersAuto;
    if (perm.stageUid !== '' && !writers.includes(perm.stageUid)) perm.stageUid = '';
    perm.version += 1;
    return [{ kind: 'perm' }];
  });
}

export function setBoardVisible(ctx: Ctx, k: SetBoardVisible): Step {
  return accept(() => {
    ctx.board.hidden = !k.visible;
    return [{ kind: 'visibility', hidden: ctx.board.hidden }];
  });
}

export function setViewLock(ctx: Ctx, k: SetViewLock): Step {
  return accept(() => {
    ctx.board.viewLocked = k.locked;
  });
}

/** Only the options present change; a math family of UNSPECIFIED means the class's subject again. */
export function setBoardOptions(ctx: Ctx, k: SetBoardOptions): Step {
  const o = ctx.board.options;
  return accept(() => {
    if (k.showAuthors !== undefined) o.showAuthors = k.showAuthors;
    if (k.spotlightSound !== undefined) o.spotlightSound = k.spotlightSound;
    if (k.readAloud !== undefined) o.readAloud = k.readAloud;
    if (k.mathFamily !== undefined) o.mathFamily = k.mathFamily;
    return [{ kind: 'options' }];
  });
}

/**
 * The work shown to the class. The owner comes from the workspace board
 * itself, whatever the sender says; a workspace or page that is not there
 * is UNKNOWN_PAGE. An empty workspace id stops the showcase.
 */
export function setShowcase(ctx: Ctx, k: SetShowcase): Step {
  const before = ctx.board.showcase?.workspaceId || null;
  let next: Showcase | null = null;
  if (k.workspaceId !== '') {
    const ws = ctx.env.lookupBoard?.(k.workspaceId);
    if (!ws || ws.kind !== 'WORKSPACE' || ws.removed || ws.sessionId !== ctx.board.sessionId) {
      return refuse(RejectReason.UNKNOWN_PAGE);
    }
    if (k.pageId !== '') {
      const p = ws.pages.get(k.pageId);
      if (!p || p.deleted) return refuse(RejectReason.UNKNOWN_PAGE);
    }
    k.ownerUid = ws.ownerUid;
    next = create(ShowcaseSchema, {
      workspaceId: k.workspaceId,
      pageId: k.pageId,
      ownerUid: ws.ownerUid,
      showName: k.showName,
      ownerLocked: k.ownerLocked,
      byUid: ctx.actor.uid,
    });
  } else {
    k.ownerUid = '';
  }
  return accept(() => {
    ctx.board.showcase = next;
    return [{ kind: 'showcase', before, after: next?.workspaceId ?? null, showcase: next }];
  });
}

/**
 * What a workspace's perm says about the showcase: shown (and whether its
 * owner is locked out) while `shown` names it. Returns whether the perm
 * changed; a change raises its version. The hub calls it for the before and
 * after workspaces of a showcase effect.
 */
export function showcasePerm(ws: BoardState, shown: Showcase | null): boolean {
  const on = shown !== null && shown.workspaceId === ws.id;
  const locked = on && shown.ownerLocked;
  const p = ws.perm;
  if (p.showcase === on && p.ownerLocked === locked && p.ownerUid === ws.ownerUid) return false;
  p.showcase = on;
  p.ownerLocked = locked;
  p.ownerUid = ws.ownerUid;
  p.version += 1;
  return true;
}

/** A board that may be projected on this board's stage: one of its sub-boards, or a board of the same session. */
function stageable(board: BoardState, sub: BoardState | undefined): boolean {
  if (!sub || sub.removed) return false;
  return sub.parentBoardId === board.id || sub.sessionId === board.sessionId;
}

/**
 * The stage shows this board, one of its tabs, or an open screen share
 * (whose screen board and sharer the server fills in). The stage record
 * takes the sender, the op's seq and no frame: a new source starts unframed.
 */
export function setStageSource(ctx: Ctx, k: SetStageSource): Step {
  const b = ctx.board;
  const before = b.stage?.boardId ?? '';
  let boardId = '';
  let shareId = '';
  let shareUid = '';
  if (k.source.case === 'shareId') {
    shareId = k.source.value;
    const share = ctx.env.lookupShare ? ctx.env.lookupShare(shareId) : { screenBoardId: k.screenBoardId, uid: k.shareUid };
    if (!share || shareId === '') return refuse(RejectReason.UNKNOWN_PAGE);
    k.screenBoardId = share.screenBoardId;
    k.shareUid = share.uid;
    boardId = share.screenBoardId;
    shareUid = share.uid;
  } else {
    boardId = k.source.case === 'boardId' ? k.source.value : '';
    if (boardId !== '' && boardId !== b.id && ctx.env.lookupBoard && !stageable(b, ctx.env.lookupBoard(boardId))) {
      return refuse(RejectReason.UNKNOWN_PAGE);
    }
    k.screenBoardId = '';
    k.shareUid = '';
  }
  const seq = BigInt(ctx.env.seq);
  return accept(() => {
    b.stage = create(StageSourceSchema, { boardId, shareId, shareUid, byUid: ctx.actor.uid, seq });
    return [{ kind: 'stage', before, after: boardId }];
  });
}

/** A frame that passes the right or bottom edge is malformed. */
function frameValid(f: StageFrame): boolean {
  return f.x + f.w <= FRAME_UNIT && f.y + f.h <= FRAME_UNIT;
}

/** The window of the stage source; without a source there is no window and nothing changes. */
export function setStageFrame(ctx: Ctx, k: SetStageFrame): Step {
  const f = k.frame;
  if (f && !frameValid(f)) return refuse(RejectReason.UNSPECIFIED);
  return accept(() => {
    const stage = ctx.board.stage;
    if (stage) stage.frame = f ? clone(StageFrameSchema, f) : undefined;
  });
}

export function tabsChanged(_ctx: Ctx, k: TabsChanged): Step {
  return accept(() => [{ kind: 'tabs', tabBoardId: k.tabBoardId }]);
}

/** Play state of a media tab; the server stamps when the command took effect. */
export function setPlayback(ctx: Ctx, k: SetPlayback): Step {
  if (k.boardId === '') return refuse(RejectReason.UNKNOWN_PAGE);
  const tab = ctx.env.lookupBoard?.(k.boardId);
  if (ctx.env.lookupBoard && (!tab || tab.removed)) return refuse(RejectReason.UNKNOWN_PAGE);
  const { now, seq } = ctx.env;
  k.at = timestampFromMs(now);
  return accept(() => {
    ctx.board.playbacks.set(k.boardId, { boardId: k.boardId, state: k.state, positionMs: Number(k.positionMs), at: now, seq });
  });
}
