// The board-core live path of one engine: the own pen stroke filtered and
// framed by the core, others' strokes played out through its jitter buffer
// into the engine's live map, and the round-trip probe that sizes it.
// Any failure hands the stroke back to the kit path; a core rebuilt after a
// trap drops every ghost and is told the viewed page again.

import type { MessageInitShape } from '@bufbuild/protobuf';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import type { StrokeProgress, StrokeProgressSchema } from '../../generated/moravine/collab/v1/sync_pb';
import { BoardCore, type CoreFrame, type CoreRuntime, type GhostDelta } from '../core/bridge';
import { BRUSH_INK } from './live-strokes';
import type { LiveStroke } from './own-stroke';
import type { EngineTimers } from './types';

/** Frames of the own stroke go out this often. */
export const CORE_FRAME_MS = 20;
/** The round trip is measured this often while the path is on. */
export const CORE_RTT_MS = 2000;
/** The shortest timer between two live ticks. */
export const CORE_TICK_MIN_MS = 16;

const KIND_STROKE = 1;
const KIND_HIGHLIGHT = 2;
const BRUSH_V1 = 1;

export interface CoreLaneHost {
  readonly timers: EngineTimers;
  /** Monotonic clock, ms. */
  now(): number;
  /** Wall clock, ms since the epoch. */
  wall(): number;
  viewPageId(): string;
  sendProgress(f: MessageInitShape<typeof StrokeProgressSchema>): boolean;
  probeRtt(): boolean;
  /** Others' live strokes, filled from the core's changes. */
  readonly live: Map<string, LiveStroke>;
  /** The live map changed: "is writing" and a repaint. */
  liveChanged(): void;
  /** The server cancelled a stroke of this author while it was shown. */
  cancelled(uid: string): void;
  /** The own stroke left the core path (failure or rebuild). */
  ownLost(): void;
}

interface OwnLane {
  holdUntil: number;
  timer: unknown;
}

export function frameToProgress(f: CoreFrame): MessageInitShape<typeof StrokeProgressSchema> {
  return {
    strokeId: f.strokeId,
    pageId: f.pageId,
    points: Array.from(f.points),
    type: f.style.kind === KIND_HIGHLIGHT ? ObjectType.HIGHLIGHT : ObjectType.STROKE,
    end: f.end,
    style: { color: f.style.color, size: f.style.size },
    frame: f.frame,
    tMs: Array.from(f.tMs),
    sentMs: BigInt(Math.max(0, Math.round(f.sentMs))),
    prevTail: Array.from(f.prevTail),
    brush: f.style.brush,
    pressure: Array.from(f.pressure),
  };
}

export function progressToFrame(f: StrokeProgress): CoreFrame {
  return {
    strokeId: f.strokeId,
    pageId: f.pageId,
    uid: f.uid,
    style: {
      kind: f.type === ObjectType.HIGHLIGHT ? KIND_HIGHLIGHT : KIND_STROKE,
      color: f.style?.color ?? '',
      size: Math.max(0, Math.round(f.style?.size ?? 0)),
      brush: f.brush,
    },
    frame: f.frame,
    points: f.points,
    tMs: f.tMs,
    // 0 = a sender without a clock (the kit path): no delay statistics.
    sentMs: Number(f.sentMs),
    prevTail: f.prevTail,
    pressure: f.pressure,
    end: f.end,
  };
}

export class CoreLane {
  private readonly core: BoardCore;
  private own: OwnLane | null = null;
  private tickTimer: unknown = null;
  private tickAt = Infinity;
  private rttTimer: unknown = null;
  private started = false;
  private disposed = false;
  private viewed: string | null = null;
  /** Points of the own stroke that went out in frames. */
  ownSentPoints = 0;

  constructor(
    rt: CoreRuntime,
    private readonly h: CoreLaneHost,
  ) {
    this.core = new BoardCore(rt);
  }

  get ownActive(): boolean {
    return this.own !== null;
  }

  // ---- own stroke ----

  /** The accepted first point, or null when the stroke stays on the kit path. */
  ownBegin(id: string, pageId: string, color: string, size: number, x: number, y: number, t: number, holdUntil: number): { x: number; y: number } | null {
    this.start();
    this.ownCancel();
    const r = this.core.ownBegin(id, pageId, { kind: KIND_STROKE, color, size: Math.round(size), brush: BRUSH_V1 }, x, y, t, this.h.wall());
    if (this.checkReset() || !r) return null;
    // The core still had a stroke without pen-up: others stop waiting for it.
    if (r.stale) this.h.sendProgress(frameToProgress(r.stale.frame));
    this.own = { holdUntil, timer: null };
    this.ownSentPoints = 0;
    this.pump();
    return { x: r.x, y: r.y };
  }

  /** The filtered point, `skip`, or null when the core failed (the stroke goes back to the kit path). */
  ownPoint(x: number, y: number, t: number): { x: number; y: number } | 'skip' | null {
    if (!this.own) return null;
    const r = this.core.ownPoint(x, y, t);
    if (this.checkReset() || r === undefined) return this.fail();
    if (r !== 'skip') this.pump();
    return r;
  }

  /** Conditioned points (x, y, t triples) appended as they are. */
  ownPush(triples: readonly number[]): boolean {
    if (!this.own || triples.length === 0) return this.own !== null;
    if (!this.core.ownPush(triples) || this.checkReset()) return this.fail() ?? false;
    this.pump();
    return true;
  }

  /** Pen-up: the last frame is sent; the stroke's points, or null when the core failed. */
  ownEnd(): Float32Array | null {
    const o = this.own;
    if (!o) return null;
    this.clearOwn(o);
    const r = this.core.ownEnd(this.h.now(), this.h.wall());
    if (this.checkReset() || !r) return null;
    this.sendOwn(r.frame);
    return r.points;
  }

  ownCancel(): void {
    const o = this.own;
    if (!o) return;
    this.clearOwn(o);
    this.core.ownCancel();
  }

  private clearOwn(o: OwnLane): void {
    if (o.timer !== null) this.h.timers.clearTimeout(o.timer);
    o.timer = null;
    this.own = null;
  }

  private fail(): null {
    const o = this.own;
    if (o) {
      this.clearOwn(o);
      this.h.ownLost();
    }
    return null;
  }

  /** Sends a due frame; while the stroke runs, looks again every frame period. */
  private pump(): void {
    const o = this.own;
    if (!o || o.timer !== null) return;
    const now = this.h.now();
    if (now < o.holdUntil) {
      o.timer = this.h.timers.setTimeout(() => this.pumpLater(o), o.holdUntil - now);
      return;
    }
    const f = this.core.ownTick(now, this.h.wall());
    if (this.checkReset() || f === undefined) {
      this.fail();
      return;
    }
    if (f) this.sendOwn(f);
    o.timer = this.h.timers.setTimeout(() => this.pumpLater(o), CORE_FRAME_MS);
  }

  private pumpLater(o: OwnLane): void {
    o.timer = null;
    if (this.own !== o) return;
    const now = this.h.now();
    if (now < o.holdUntil) {
      this.pump();
      return;
    }
    const f = this.core.ownTick(now, this.h.wall());
    if (this.checkReset() || f === undefined) {
      this.fail();
      return;
    }
    // Nothing new: the next point starts the timer again.
    if (!f) return;
    this.sendOwn(f);
    o.timer = this.h.timers.setTimeout(() => this.pumpLater(o), CORE_FRAME_MS);
  }

  private sendOwn(f: CoreFrame): void {
    if (this.h.sendProgress(frameToProgress(f))) this.ownSentPoints += f.points.length / 2;
  }

  // ---- others' strokes ----

  recv(f: StrokeProgress): void {
    this.start();
    this.setViewPage(this.h.viewPageId());
    this.core.recv(progressToFrame(f), this.h.now(), this.h.wall());
    this.checkReset();
    this.schedule(0);
  }

  /** The stroke arrived as an object. */
  commit(id: string): void {
    this.core.commit(id, this.h.now());
    this.schedule(0);
  }

  /** The server cancelled it: it fades out. */
  cancel(id: string): void {
    this.core.cancel(id, this.h.now());
    this.schedule(0);
  }

  /** A page cleared or deleted (null: every page, a closed board). */
  clear(pageId: string | null): void {
    if (pageId === null) this.core.clearAll();
    else this.core.clearPage(pageId);
    this.schedule(0);
  }

  setViewPage(pageId: string | null): void {
    if (pageId === this.viewed) return;
    this.viewed = pageId;
    this.core.setViewPage(pageId);
    this.schedule(0);
  }

  rtt(ms: number): void {
    this.core.rtt(this.h.now(), ms);
  }

  /** One live tick: the core's changes applied to the live map. */
  tick(): void {
    this.tickAt = Infinity;
    this.tickTimer = null;
    if (this.disposed) return;
    this.setViewPage(this.h.viewPageId());
    let r = this.core.tick(this.h.now());
    if (this.checkReset()) return;
    if (!r) {
      // Not a trap: the core reports every ghost again from scratch.
      this.h.live.clear();
      this.core.setViewPage(null);
      this.core.setViewPage(this.viewed);
      r = this.core.tick(this.h.now());
      this.h.liveChanged();
      if (!r) return;
    }
    const now = this.h.now();
    let changed = false;
    for (const id of r.removed) changed = this.h.live.delete(id) || changed;
    for (const d of r.ghosts) changed = this.apply(d, now) || changed;
    for (const uid of r.cancelled) this.h.cancelled(uid);
    if (changed) this.h.liveChanged();
    if (r.wake >= 0) this.schedule(r.wake);
  }

  private apply(d: GhostDelta, now: number): boolean {
    let s = this.h.live.get(d.id);
    if (d.fresh) {
      const pen = (d.style?.kind ?? KIND_STROKE) !== KIND_HIGHLIGHT;
      s = {
        id: d.id,
        uid: d.uid ?? '',
        type: pen ? ObjectType.STROKE : ObjectType.HIGHLIGHT,
        props: { points: [], color: d.style?.color || 'black', size: d.style?.size || 2 },
        at: now,
        end: false,
      };
      if (pen) s.props.brush = BRUSH_INK;
      this.h.live.set(d.id, s);
    } else if (!s) {
      return false;
    }
    const pts = s.props.points;
    if (d.points.length > 0 || pts.length !== d.from * 2) {
      pts.length = Math.min(pts.length, d.from * 2);
      for (const v of d.points) pts.push(v);
      s.at = now;
    }
    s.alpha = d.alpha;
    s.unsaved = d.unsaved;
    return true;
  }

  private schedule(wake: number): void {
    if (this.disposed) return;
    const ms = Math.max(wake, CORE_TICK_MIN_MS);
    const at = this.h.now() + ms;
    if (at >= this.tickAt) return;
    if (this.tickTimer !== null) this.h.timers.clearTimeout(this.tickTimer);
    this.tickAt = at;
    this.tickTimer = this.h.timers.setTimeout(() => this.tick(), ms);
  }

  /** A core rebuilt after a trap: own stroke off the path, ghosts dropped, the page told again. */
  private checkReset(): boolean {
    if (!this.core.takeReset()) return false;
    const o = this.own;
    if (o) {
      this.clearOwn(o);
      this.h.ownLost();
    }
    this.core.setViewPage(this.viewed);
    if (this.h.live.size > 0) {
      this.h.live.clear();
      this.h.liveChanged();
    }
    return true;
  }

  private start(): void {
    if (this.started || this.disposed) return;
    this.started = true;
    this.setViewPage(this.h.viewPageId());
    const probe = () => {
      this.h.probeRtt();
      this.rttTimer = this.h.timers.setTimeout(probe, CORE_RTT_MS);
    };
    probe();
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    if (this.own) this.clearOwn(this.own);
    for (const t of [this.tickTimer, this.rttTimer]) if (t !== null) this.h.timers.clearTimeout(t);
    this.tickTimer = this.rttTimer = null;
    this.core.dispose();
  }
}
