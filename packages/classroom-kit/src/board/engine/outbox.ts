// Own ops between sending and their settlement: the revert kept per op id,
// the waiters of commands that want the outcome, and the own changes whose
// echo needs more than applying again (transforms, page changes, pages
// added here).

import { RejectReason, type Op } from '../../generated/moravine/collab/v1/op_pb';
import type { IntXf } from '../transform';
import type { BObject } from '../model/types';
import type { BoardSync } from '../sync/board-sync';
import type { EngineTimers } from './types';

/** Why a waiting command failed: a reject reason's name, QUEUE_FULL or ACK_TIMEOUT. */
export class BoardCommandError extends Error {
  constructor(readonly code: string) {
    super(code);
    this.name = 'BoardCommandError';
  }
}

export function reasonName(r: RejectReason): string {
  return RejectReason[r] ?? 'UNSPECIFIED';
}

export interface OwnTransform {
  pageId: string;
  ids: readonly string[];
  xf: IntXf;
  /** The objects as the server holds them before this move (absent: sent by an earlier engine). */
  base?: Map<string, BObject>;
  /** Another user's move of its objects came while it waited and it has no base: its echo reloads the page. */
  dirty?: boolean;
}

interface Waiter {
  resolve(seq: number): void;
  reject(e: BoardCommandError): void;
  timer: unknown;
}

export interface OutboxDeps {
  sync: Pick<BoardSync, 'send' | 'withdraw' | 'getState'>;
  timers: EngineTimers;
  /** The queue is full or the sync failed: the change was taken back. */
  onFull(): void;
}

export class Outbox {
  private readonly reverts = new Map<string, () => void>();
  private readonly waiters = new Map<string, Waiter>();
  /** Own transforms not yet echoed, in sending order. */
  readonly transforms = new Map<string, OwnTransform>();
  /** Own SetCurrentPage ops not yet settled. */
  readonly pageChanges = new Set<string>();
  /** Own AddPage op id → the page inserted here before the server had it. */
  readonly localPages = new Map<string, string>();

  constructor(private readonly d: OutboxDeps) {}

  /** Sends op; "" when nothing went out (the revert has run). */
  send(op: Op, revert?: () => void, baseSeq?: number): string {
    let id = '';
    if (!this.d.sync.getState().queueFull) {
      try {
        id = this.d.sync.send(op, baseSeq);
      } catch {
        id = '';
      }
    }
    if (!id) {
      revert?.();
      this.d.onFull();
      return '';
    }
    if (revert) this.reverts.set(id, revert);
    return id;
  }

  /** Resolves with the committed seq; fails with the reject reason's name, QUEUE_FULL or ACK_TIMEOUT. */
  sendAndWait(op: Op, revert?: () => void, withinMs?: number): { id: string; done: Promise<number> } {
    const id = this.send(op, revert);
    if (!id) return { id, done: Promise.reject(new BoardCommandError('QUEUE_FULL')) };
    const done = new Promise<number>((resolve, reject) => {
      const w: Waiter = { resolve, reject, timer: null };
      if (withinMs !== undefined) {
        w.timer = this.d.timers.setTimeout(() => {
          w.timer = null;
          if (this.waiters.get(id) !== w || !this.d.sync.withdraw(id)) return;
          this.waiters.delete(id);
          this.forget(id);
          this.takeBack(id);
          reject(new BoardCommandError('ACK_TIMEOUT'));
        }, withinMs);
      }
      this.waiters.set(id, w);
    });
    return { id, done };
  }

  /** Runs and forgets the revert of op id. */
  takeBack(id: string): void {
    const r = this.reverts.get(id);
    this.reverts.delete(id);
    r?.();
  }

  private forget(id: string): void {
    this.transforms.delete(id);
    this.pageChanges.delete(id);
  }

  ack(id: string, seq: number): void {
    this.reverts.delete(id);
    this.pageChanges.delete(id);
    const w = this.waiters.get(id);
    if (!w) return;
    this.waiters.delete(id);
    if (w.timer !== null) this.d.timers.clearTimeout(w.timer);
    w.resolve(seq);
  }

  /** The pending own transform is forgotten, the change taken back and a waiter failed. */
  reject(id: string, reason: RejectReason): void {
    // A move's revert reads the moves still waiting, itself included.
    this.takeBack(id);
    this.forget(id);
    const w = this.waiters.get(id);
    if (!w) return;
    this.waiters.delete(id);
    if (w.timer !== null) this.d.timers.clearTimeout(w.timer);
    w.reject(new BoardCommandError(reasonName(reason)));
  }

  /** Own transforms waiting after t that move objectId, oldest first. */
  transformsAfter(t: OwnTransform, objectId: string): OwnTransform[] {
    const out: OwnTransform[] = [];
    let past = false;
    for (const u of this.transforms.values()) {
      if (u === t) past = true;
      else if (past && u.pageId === t.pageId && u.ids.includes(objectId)) out.push(u);
    }
    return out;
  }

  /** Own transforms still waiting that move objectId, oldest first. */
  transformsOf(pageId: string, objectId: string): OwnTransform[] {
    const out: OwnTransform[] = [];
    for (const t of this.transforms.values()) if (t.pageId === pageId && t.ids.includes(objectId)) out.push(t);
    return out;
  }

  dispose(): void {
    for (const w of this.waiters.values()) if (w.timer !== null) this.d.timers.clearTimeout(w.timer);
    this.waiters.clear();
    this.reverts.clear();
    this.transforms.clear();
    this.pageChanges.clear();
    this.localPages.clear();
  }
}
