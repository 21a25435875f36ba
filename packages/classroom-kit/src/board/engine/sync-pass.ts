// The engine's pass over each new sync state: batching of counter-only
// changes, the permission, options and closing, following the current
// page, write access and the notices that go with them.

import { studentMode } from '../model/perm';
import type { BoardOptions, Perm } from '../model/types';
import type { SyncState } from '../sync/board-sync';
import { followStep } from './follow';
import type { EngineNoticeKey } from './notices';
import { canLaserOf, presented, syncCanWrite, type WhoCtx } from './permissions';
import type { EngineSeams } from './seams';
import { NOTIFY_COALESCE_MS, type BoardKind, type EngineState, type EngineTimers, type Viewer } from './types';

const COUNTERS: ReadonlySet<string> = new Set(['headSeq', 'lastSeq', 'pending', 'pendingInk']);

/**
 * Online before and after, and nothing but the op counters moved: such
 * changes come dozens a second while erasing and are batched.
 */
export function countersOnly(prev: SyncState, next: SyncState): boolean {
  if (prev === next || prev.status !== 'online' || next.status !== 'online') return false;
  let moved = false;
  for (const k of Object.keys(next) as (keyof SyncState)[]) {
    if (prev[k] === next[k]) continue;
    if (!COUNTERS.has(k)) return false;
    moved = true;
  }
  return moved;
}

/** A group board always shows who wrote what. */
export function optionsFor(group: boolean, o: BoardOptions): BoardOptions {
  return group && !o.showAuthors ? { ...o, showAuthors: true } : o;
}

export interface SyncPassHost {
  kind: BoardKind;
  viewer: Viewer;
  owner: boolean;
  seams: EngineSeams;
  timers: EngineTimers;
  now(): number;
  sync(): SyncState;
  state(): EngineState;
  set(patch: Partial<EngineState>): void;
  ownPageChange(): boolean;
  isLive(pageId: string): boolean;
  endDrawing(commit: boolean): void;
  /** Live strokes of a page (null: every page) go. */
  dropLive(pageId: string | null): void;
  /** Moves the current page (and the view with `follow`); true when the view went along. */
  changeCurrent(target: string, follow: boolean): boolean;
  /** A browsing student back on the teacher's page. */
  backToCurrent(): void;
  notice(key: EngineNoticeKey, vars?: Record<string, string | number>): void;
  pagePosition(pageId: string): number;
  /** Pinned to the page of a work being shown: the owner's own turns are not followed. */
  pinned?(): boolean;
  /** Presented by the room's word: the laser stays whatever the sync's stage says. */
  presenting?(): boolean;
}

export class SyncPass {
  private last: SyncState;
  private timer: unknown = null;
  private disposed = false;
  private wasOnline = false;
  /** The last channel drop after the first connection, for the wording of lost strokes. */
  lastDropAt: number | null = null;

  constructor(
    private readonly h: SyncPassHost,
    first: SyncState,
  ) {
    this.last = first;
  }

  dispose(): void {
    this.disposed = true;
    if (this.timer !== null) this.h.timers.clearTimeout(this.timer);
    this.timer = null;
  }

  private who(perm: Perm, closed: boolean, sync: SyncState): WhoCtx {
    const h = this.h;
    return { kind: h.kind, boardId: h.state().boardId, viewer: h.viewer, owner: h.owner, closed, perm, sync };
  }

  /** forced: the batching timer's pass. */
  run(forced: boolean): void {
    if (this.disposed) return;
    const h = this.h;
    const next = h.sync();
    const prev = this.last;
    if (next.status === 'online' && this.wasOnline && prev.status !== 'online') this.lastDropAt = h.now();
    if (prev.status === 'online' && next.status !== 'online') this.lastDropAt = h.now();
    if (next.status === 'online') this.wasOnline = true;
    if (!forced && countersOnly(prev, next)) {
      this.timer ??= h.timers.setTimeout(() => {
        this.timer = null;
        this.run(true);
      }, NOTIFY_COALESCE_MS);
      return;
    }
    if (this.timer !== null) h.timers.clearTimeout(this.timer);
    this.timer = null;
    this.last = next;
    const s = h.state();
    const patch: Partial<EngineState> = { sync: next };
    let perm = s.perm;
    if (next.perm !== prev.perm && next.perm.version >= s.perm.version) perm = patch.perm = next.perm;
    if (next.options !== prev.options) patch.options = optionsFor(h.kind === 'group', next.options);
    let closed = s.closed;
    if (next.boardClosed && !prev.boardClosed && !closed) {
      closed = patch.closed = true;
      h.dropLive(null);
      // An own stroke on a work board is kept: it was drawn before the close.
      if (h.kind === 'workspace') h.endDrawing(true);
    }
    const step = followStep({
      kind: h.kind,
      syncPage: next.currentPageId,
      prevSyncPage: prev.currentPageId,
      currentPageId: s.currentPageId,
      viewPageId: s.viewPageId,
      ownPending: h.ownPageChange(),
      closed,
      pinned: h.pinned?.() ?? false,
      browsing: s.browsing,
      watcher: h.kind === 'workspace' && !h.owner,
      presented: presented({ kind: h.kind, boardId: s.boardId, sync: next }),
      known: (id) => h.isLive(id),
    });
    const viewBefore = s.viewPageId;
    const hadCurrent = s.currentPageId !== '';
    let followed = false;
    if (step) {
      // The page change sees the new sync state; the derived fields see the page change.
      h.set(patch);
      followed = h.changeCurrent(step.target, step.follow);
    }
    const cur = h.state();
    const canWrite = syncCanWrite(this.who(perm, closed, next), cur.canWrite);
    const derived: Partial<EngineState> = step ? {} : patch;
    if (!canWrite && cur.canWrite) {
      h.seams.cancelDrags();
      if (!cur.leads) derived.selection = [];
    }
    derived.canWrite = canWrite;
    if (next.viewLocked !== prev.viewLocked) derived.viewLocked = next.viewLocked;
    derived.studentMode = studentMode(perm, h.viewer.id);
    derived.canLaser = canLaserOf(this.who(perm, closed, next), canWrite) || (!closed && !!this.h.presenting?.());
    h.set(derived);
    if (!derived.canLaser && cur.canLaser) h.seams.dropOwnLaser();
    const student = h.kind === 'board' && !h.viewer.isTeacher;
    if (student && prev.viewLocked && !next.viewLocked && prev.status !== 'idle') h.notice('bFollowOff');
    if (student && next.viewLocked && !prev.viewLocked && h.state().browsing && !closed) h.backToCurrent();
    if (student && followed && hadCurrent && canWrite && h.state().viewPageId !== viewBefore) {
      h.notice('bTeacherPage', { n: h.pagePosition(h.state().viewPageId) });
    }
    if (next.hidden && !prev.hidden) h.endDrawing(true);
  }
}
