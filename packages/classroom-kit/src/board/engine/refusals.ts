// What follows a refused own op, a permission change and a touch on a
// read-only board, and the one sentence each says. Refusals of one kind
// that come together make one notice counting the strokes lost; a
// revocation is said once, naming the teacher when that is known.

import { RejectReason, type Op } from '../../generated/moravine/collab/v1/op_pb';
import type { Perm } from '../model/types';
import type { EngineNoticeKey } from './notices';
import type { BoardKind, EngineState, EngineTimers, Viewer } from './types';

export const REVOKE_WINDOW_MS = 1500;
export const REVOKE_TOLD_MS = 5000;
export const PERM_ACTOR_MS = 3000;
export const PAGE_LOST_OFFLINE_MS = 60000;
export const PAGE_CLEARS_KEPT = 4;

export type LossKey = 'bRevokedLost' | 'bPageLost' | 'bPageLostOnline' | 'bPageGone';

export interface RefusalsHost {
  kind: BoardKind;
  viewer: Viewer;
  timers: EngineTimers;
  now(): number;
  state(): EngineState;
  set(patch: Partial<EngineState>): void;
  notice(key: EngineNoticeKey, vars?: Record<string, string | number>): void;
  staffLabel(uid: string): string;
  nameOf(uid: string): string;
  leadLabel(): string;
  permActor(): { uid: string; at: number } | null;
  /** Own ops the server has not settled. */
  pending(): number;
  clearsOf(pageId: string): readonly { seq: number; online: boolean }[];
  /** The last channel drop or return (local time), or null. */
  lastDropAt(): number | null;
  /** Stops writing; the key of a stroke it dropped, and whether only a formula was kept. */
  stopWriting(): { stroke: string | null; formulaKept: boolean };
  cancelDrags(): void;
  dropOwnLaser(): void;
  /** The live page limit of this board. */
  pageLimit(): number;
}

interface LossGroup {
  keys: Set<string>;
  timer: unknown;
}

/** The stroke a refused op loses: its group, else its object, else the op; none for deletes and edits. */
export function strokeKey(op: Op | null): string | null {
  if (!op || op.kind.case !== 'addObject') return null;
  const o = op.kind.value.object;
  return o?.groupId || o?.id || op.opId || null;
}

/**
 * A stroke refused PAGE_CHANGED: cleared while online or while offline.
 * The clears of the op's page newer than what it was drawn on decide; with
 * none known (the page was not open), a recent drop of the channel does.
 */
export function pageLostKey(
  clears: readonly { seq: number; online: boolean }[],
  baseSeq: number,
  lastDropAt: number | null,
  now: number,
): 'bPageLost' | 'bPageLostOnline' {
  const newer = clears.filter((c) => c.seq > baseSeq);
  if (newer.length > 0) return newer.every((c) => c.online) ? 'bPageLostOnline' : 'bPageLost';
  return lastDropAt !== null && now - lastDropAt < PAGE_LOST_OFFLINE_MS ? 'bPageLost' : 'bPageLostOnline';
}

export class Refusals {
  private readonly groups = new Map<LossKey, LossGroup>();
  private revokeToldAt = -Infinity;
  private revokedAt = -Infinity;
  private everRevoked = false;
  private reminded = false;
  /** The stage as the last permission change left it (a SetPermission op puts the new one in the state first). */
  private stage: string;
  /**
   * Write access as the last permission change left it: a SetPermission op
   * and the permission message that follows it tell the same change, and
   * the state learns it from the sync only after the message.
   */
  private writes: boolean;

  constructor(private readonly h: RefusalsHost) {
    this.stage = h.state().perm.stage;
    this.writes = h.state().canWrite;
  }

  dispose(): void {
    for (const g of this.groups.values()) this.h.timers.clearTimeout(g.timer);
    this.groups.clear();
  }

  private actorLabel(): string {
    const a = this.h.permActor();
    if (a && this.h.now() - a.at <= PERM_ACTOR_MS) return this.h.staffLabel(a.uid);
    return this.h.leadLabel();
  }

  private count(key: LossKey, stroke: string | null): void {
    let g = this.groups.get(key);
    if (g) this.h.timers.clearTimeout(g.timer);
    else this.groups.set(key, (g = { keys: new Set(), timer: null }));
    if (stroke) g.keys.add(stroke);
    g.timer = this.h.timers.setTimeout(() => this.fire(key), REVOKE_WINDOW_MS);
  }

  private fire(key: LossKey): void {
    const g = this.groups.get(key);
    this.groups.delete(key);
    if (!g) return;
    const now = this.h.now();
    let name = '';
    if (key === 'bRevokedLost') {
      if (now - this.revokeToldAt < REVOKE_TOLD_MS) return;
      this.revokeToldAt = now;
      name = this.actorLabel();
    }
    if (g.keys.size > 0) {
      const k: EngineNoticeKey = key === 'bRevokedLost' && name ? 'bRevokedLostBy' : key;
      this.h.notice(k, { count: g.keys.size, name });
    } else if (key === 'bRevokedLost') {
      this.h.notice(name ? 'bRevokedBy' : 'bRevoked', { name });
    }
  }

  /** After the refused change was taken back. */
  rejected(reason: RejectReason, op: Op | null): void {
    const h = this.h;
    const s = h.state();
    switch (reason) {
      case RejectReason.NO_PERMISSION:
        if (h.kind === 'board' && !s.leads) this.count('bRevokedLost', strokeKey(op));
        else if (h.kind === 'group' && !s.leads) h.notice('groupsNotMine');
        return;
      case RejectReason.GROUP_ENDED:
        // The group is over for this engine's life: closed keeps the sync pass from giving writing back.
        h.cancelDrags();
        h.set({ canWrite: false, canLaser: false, ...(h.kind === 'group' ? { closed: true } : {}) });
        return;
      case RejectReason.OBJECT_DELETED:
        h.notice('bObjDeleted');
        return;
      case RejectReason.PAGE_CHANGED: {
        const base = op ? Number(op.baseSeq) : 0;
        this.count(pageLostKey(h.clearsOf(op?.pageId ?? ''), base, h.lastDropAt(), h.now()), strokeKey(op));
        return;
      }
      case RejectReason.UNKNOWN_PAGE:
        this.count('bPageGone', strokeKey(op));
        return;
      case RejectReason.BOARD_CLOSED:
        if (!s.closed || s.canWrite) h.set({ closed: true, canWrite: false, canLaser: false });
        h.notice('bClosed');
        return;
      case RejectReason.PAGE_LIMIT:
        if (op?.kind.case === 'deletePage') h.notice('bOnePage');
        else h.notice('bPageLimit', { limit: h.pageLimit() });
        return;
      case RejectReason.UNDO_EXPIRED:
        h.notice('bClearUndoExpired');
        return;
      default:
        return;
    }
  }

  /** A permission change, after the actor was recorded; canWrite is the message's flag. */
  permChanged(perm: Perm, flag: boolean): void {
    const h = this.h;
    const s = h.state();
    if (h.kind === 'group') {
      // The sync pass publishes the flag; drags stop at once.
      if (s.canWrite && (s.closed || !flag)) h.cancelDrags();
      return;
    }
    if (h.kind !== 'board') return;
    const me = h.viewer.id;
    const canWrite = !s.closed && (h.viewer.isTeacher || flag);
    const prev = { canWrite: this.writes, stage: this.stage };
    this.stage = perm.stage;
    this.writes = canWrite;
    if (s.closed) return;
    if (h.viewer.isTeacher) {
      const a = h.permActor();
      if (prev.stage && perm.stage !== prev.stage && a?.uid === prev.stage && h.now() - a.at <= PERM_ACTOR_MS) {
        h.notice('bBackSeatDone', { name: h.nameOf(prev.stage) });
      }
      return;
    }
    const name = this.actorLabel();
    const wasUp = prev.stage === me;
    const isUp = perm.stage === me;
    if (isUp && !wasUp) {
      h.notice(name ? 'bStageOnBy' : 'bStageOn', { name });
      return;
    }
    if (wasUp && !isUp) {
      if (!canWrite) this.stop();
      h.notice('bStageOff');
      return;
    }
    if (canWrite === prev.canWrite) return;
    if (canWrite) {
      h.notice(name ? 'bGrantedBy' : 'bGranted', { name });
      return;
    }
    this.everRevoked = true;
    this.revoke(name);
  }

  private stop(): { stroke: string | null; formulaKept: boolean } {
    const r = this.h.stopWriting();
    this.reminded = false;
    this.revokedAt = this.h.now();
    return r;
  }

  private revoke(name: string): void {
    const h = this.h;
    const { stroke, formulaKept } = this.stop();
    if (formulaKept && !stroke) {
      this.revokeToldAt = h.now();
      return;
    }
    if (h.pending() > 0) {
      this.count('bRevokedLost', stroke);
      return;
    }
    this.revokeToldAt = h.now();
    if (stroke) h.notice(name ? 'bRevokedLostBy' : 'bRevokedLost', { count: 1, name });
    else h.notice(name ? 'bRevokedBy' : 'bRevoked', { name });
  }

  /** A student touched the shared board without write access. */
  tapReadonly(): void {
    const h = this.h;
    const s = h.state();
    if (h.kind !== 'board' || h.viewer.isTeacher || s.canWrite || this.reminded) return;
    if (h.now() - this.revokedAt < REVOKE_TOLD_MS) return;
    this.reminded = true;
    h.notice(s.closed ? 'bClosed' : this.everRevoked ? 'bRevoked' : 'bNotAllowed');
  }
}
