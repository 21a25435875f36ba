// The own pen or highlighter stroke: drawn here at full rate, shown to
// others in live frames while it is drawn, committed as objects at pen-up.

import type { MessageInitShape } from '@bufbuild/protobuf';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import type { StrokeProgressSchema } from '../../generated/moravine/collab/v1/sync_pb';
import { encodePoints } from '../model/convert';
import type { BObject, BProps, PageState } from '../model/types';
import { SIZE_PX } from '../model/vocab';
import { nextZKey } from '../model/zkey';
import { cutStroke, farEnough, pieceRanges, straightHighlight } from '../points';
import { recordInkStat } from '../core/ink-diag';
import type { CoreLane } from './core-lane';
import type { CondParts } from './core-parts';
import type { PenFront } from './pen-front';
import type { DrawingHandle, UndoEntry } from './seams';
import type { EngineNoticeKey } from './notices';
import type { EngineState, EngineTimers, Viewer } from './types';

/** Kit path: frames go out at most this often. */
export const COALESCE_MS = 16;
/** The server takes at most this many frames a second from one writer. */
export const FRAMES_PER_SECOND = 60;
/** Kit frames are paced to stay within the server's budget. */
export const FRAME_GAP_MS = Math.max(COALESCE_MS, Math.ceil(1000 / FRAMES_PER_SECOND));
/** A finger stroke sends nothing this long: a second finger makes it a pinch. */
export const PINCH_WINDOW_MS = 120;
export const HIGHLIGHT_SIZE = 18;
/** Highlights and shapes shorter than this commit nothing. */
export const MIN_SPAN = 4;

export interface LiveStroke {
  id: string;
  uid: string;
  type: ObjectType;
  props: BProps;
  at: number;
  end: boolean;
  /** Board-core path: opacity while a cancelled stroke fades out. */
  alpha?: number;
  /** Board-core path: no committed op came for a while; drawn fainter. */
  unsaved?: boolean;
}

export interface InkInfo {
  /** The pointer grid input detected, CSS px; 0 = none. */
  grid?: number;
  /** The event's time on the monotonic clock. */
  t?: number;
}

export interface StrokeHost {
  readonly viewer: Viewer;
  readonly timers: EngineTimers;
  readonly pen: PenFront;
  now(): number;
  state(): EngineState;
  /** The page the viewer may write on now, or null. */
  writablePage(): string | null;
  page(pageId: string): PageState | null;
  lastSeq(): number;
  queueFull(): boolean;
  notice(key: EngineNoticeKey): void;
  sendProgress(f: MessageInitShape<typeof StrokeProgressSchema>): boolean;
  addObject(pageId: string, obj: BObject, o: { baseSeq: number; noUndo: boolean }): string;
  undoPush(entry: UndoEntry): void;
  setDrawing(h: DrawingHandle | null): void;
  emitLive(): void;
  newId(): string;
  /** The board-core live lane, when the core path is on. */
  lane?(): CoreLane | null;
  /** The ink conditioner, when it is on and the core is loaded. */
  cond?(): CondParts | null;
  unitsPerPx?(): number;
}

interface Own {
  stroke: LiveStroke;
  pageId: string;
  baseSeq: number;
  /** One sample time per point (pen strokes). */
  times: number[];
  /** Points already sent in frames. */
  sent: number;
  framesSent: number;
  lastFrameAt: number;
  timer: unknown;
  holdUntil: number;
  rev: number;
  /** Own points go through the core lane. */
  core: CoreLane | null;
  /** Samples go through the conditioner; its provisional tail and wake timer. */
  cond: CondParts | null;
  tail: readonly number[];
  condTimer: unknown;
}

export class OwnStroke {
  private own: Own | null = null;
  private cache: { rev: number; stroke: LiveStroke } | null = null;

  constructor(private readonly h: StrokeHost) {}

  get active(): boolean {
    return this.own !== null;
  }

  begin(x: number, y: number, pressure = 1, touch = false, info: InkInfo = {}): boolean {
    const pageId = this.h.writablePage();
    if (!pageId) return false;
    // A stroke that never got its pen-up (a lost pointer event) is kept.
    if (this.own) this.end();
    if (this.h.queueFull()) {
      this.h.notice('bFull');
      return false;
    }
    const s = this.h.state();
    const type = s.tool === 'pen' ? ObjectType.STROKE : s.tool === 'highlight' ? ObjectType.HIGHLIGHT : null;
    if (type === null) return false;
    const highlight = type === ObjectType.HIGHLIGHT;
    const size = highlight ? HIGHLIGHT_SIZE : Math.max(1, Math.round(SIZE_PX[s.size] * pressure));
    const color = highlight ? (s.hlColor ?? s.color) : s.color;
    const now = this.h.now();
    const stroke: LiveStroke = {
      id: this.h.newId(),
      uid: this.h.viewer.id,
      type,
      props: { color, size, points: highlight ? [x, y, x, y] : [x, y] },
      at: now,
      end: false,
    };
    this.own = {
      stroke,
      pageId,
      baseSeq: this.h.lastSeq(),
      times: highlight ? [] : [info.t ?? now],
      sent: 0,
      framesSent: 0,
      lastFrameAt: -Infinity,
      timer: null,
      holdUntil: touch ? now + PINCH_WINDOW_MS : 0,
      rev: 0,
      core: null,
      cond: null,
      tail: [],
      condTimer: null,
    };
    if (!highlight) this.startCore(this.own, info);
    this.h.setDrawing({ pageId, kind: 'stroke', end: (commit) => (commit ? this.end() : this.drop()) });
    this.h.emitLive();
    return true;
  }

  move(x: number, y: number, time?: number): void {
    const o = this.own;
    if (!o) return;
    const p = o.stroke.props.points;
    if (o.stroke.type === ObjectType.HIGHLIGHT) {
      const [ex, ey] = straightHighlight(p[0]!, p[1]!, x, y);
      p[2] = ex;
      p[3] = ey;
    } else if (o.cond) {
      this.condPush(o, [x, y, time ?? o.cond.now()]);
    } else {
      this.addRaw(o, x, y, time ?? this.h.now());
    }
    o.stroke.at = this.h.now();
    o.rev++;
    this.h.emitLive();
  }

  /** Samples x, y, t repeated: every coalesced event of one pointer move. */
  moveBatch(samples: readonly number[]): void {
    const o = this.own;
    if (o?.cond && o.stroke.type === ObjectType.STROKE) {
      this.condPush(o, samples);
      o.stroke.at = this.h.now();
      o.rev++;
      this.h.emitLive();
      return;
    }
    for (let i = 0; i + 2 < samples.length; i += 3) this.move(samples[i]!, samples[i + 1]!, samples[i + 2]!);
  }

  /** Pen up: the last frame, then the stroke's objects. */
  end(): void {
    const o = this.own;
    if (!o) return;
    // The last frame and the settled points come before the core's parts are let go.
    const points = o.stroke.type === ObjectType.HIGHLIGHT ? null : this.finalPoints(o);
    this.finish(o);
    const page = this.h.page(o.pageId) ? o.pageId : this.h.writablePage();
    if (!points) {
      if (page) this.commitHighlight(o, page);
    } else if (page) {
      this.commitPen(o, page, points);
    }
    this.h.setDrawing(null);
    this.h.emitLive();
  }

  /** A second finger within the pinch window: nobody saw the stroke, nothing is sent. */
  abort(): void {
    const o = this.own;
    if (!o) return;
    this.finish(o);
    this.h.setDrawing(null);
    this.h.emitLive();
  }

  /** Revocation or page deletion: dropped, others see it time out or cancelled. */
  drop(): void {
    const o = this.own;
    if (!o) return;
    this.finish(o);
    this.h.emitLive();
  }

  /** The own stroke as the live layer draws it, with provisional ink when the core is there. */
  ownStroke(): LiveStroke | null {
    const o = this.own;
    if (!o) return null;
    if (this.cache?.rev === o.rev) return this.cache.stroke;
    let stroke = o.stroke;
    if (o.stroke.type === ObjectType.STROKE) {
      let points = o.stroke.props.points;
      let times = o.times;
      if (o.tail.length > 0) {
        // The tail's points are shown here only, 2 ms apart after the last known time.
        points = points.concat(o.tail);
        const last = times[times.length - 1] ?? 0;
        times = times.concat(Array.from({ length: o.tail.length / 2 }, (_, i) => last + 2 * (i + 1)));
      }
      const ink = this.h.pen.penInk(points, times, false);
      if (ink) stroke = { ...o.stroke, props: { ...o.stroke.props, points: points.slice(), brush: 2, ink } };
      else if (points !== o.stroke.props.points) stroke = { ...o.stroke, props: { ...o.stroke.props, points } };
    }
    this.cache = { rev: o.rev, stroke };
    return stroke;
  }

  dispose(): void {
    if (this.own) this.finish(this.own);
  }

  private finish(o: Own): void {
    if (o.timer !== null) this.h.timers.clearTimeout(o.timer);
    if (o.condTimer !== null) this.h.timers.clearTimeout(o.condTimer);
    o.timer = o.condTimer = null;
    // Abort, revocation or a new stroke: the core's parts of it go too.
    o.cond?.ic.cancel();
    o.cond = null;
    o.core?.ownCancel();
    o.core = null;
    this.own = null;
    this.cache = null;
  }

  private startCore(o: Own, info: InkInfo): void {
    const p = o.stroke.props.points;
    const t = o.times[0]!;
    const cond = info.grid && info.grid > 0 ? (this.h.cond?.() ?? null) : null;
    if (cond) {
      const q = info.grid! * (this.h.unitsPerPx?.() ?? 1);
      if (cond.ic.begin(q, q, p[0]!, p[1]!, t, cond.lookahead)) o.cond = cond;
    }
    const lane = this.h.lane?.() ?? null;
    if (!lane) return;
    const first = lane.ownBegin(o.stroke.id, this.h.state().viewPageId, o.stroke.props.color ?? 'black', o.stroke.props.size ?? 2, p[0]!, p[1]!, t, o.holdUntil);
    if (!first) return;
    o.core = lane;
    p[0] = first.x;
    p[1] = first.y;
  }

  /** One raw point: through the core lane while it works, else the kit path. */
  private addRaw(o: Own, x: number, y: number, t: number): void {
    const p = o.stroke.props.points;
    if (o.core) {
      const r = o.core.ownPoint(x, y, t);
      if (r === 'skip') return;
      if (r) {
        p.push(r.x, r.y);
        o.times.push(t);
        return;
      }
      this.leaveCore(o);
    }
    if (!farEnough(p, x, y)) return;
    p.push(x, y);
    o.times.push(t);
    this.pace(o);
  }

  /** The core failed mid-stroke: the kit path continues after what the core sent. */
  private leaveCore(o: Own): void {
    const lane = o.core;
    o.core = null;
    if (lane) o.sent = Math.min(o.stroke.props.points.length / 2, lane.ownSentPoints);
  }

  /** Conditioned points join the stroke as ordinary points. */
  private addFixed(o: Own, fixed: ArrayLike<number>, times: readonly number[]): void {
    const p = o.stroke.props.points;
    if (o.core && !o.core.ownActive) this.leaveCore(o);
    const triples: number[] = [];
    for (let i = 0; 2 * i + 1 < fixed.length; i++) {
      p.push(fixed[2 * i]!, fixed[2 * i + 1]!);
      o.times.push(times[i] ?? o.times[o.times.length - 1] ?? 0);
      triples.push(fixed[2 * i]!, fixed[2 * i + 1]!, o.times[o.times.length - 1]!);
    }
    if (triples.length === 0) return;
    if (o.core && !o.core.ownPush(triples)) this.leaveCore(o);
    if (!o.core) this.pace(o);
  }

  private condPush(o: Own, samples: readonly number[]): void {
    const c = o.cond!;
    const u = c.ic.push(samples, c.now());
    if (!u) {
      // The core failed: raw points for the rest of the stroke, the tail is lost.
      this.condFailed(o);
      for (let i = 0; i + 2 < samples.length; i += 3) this.addRaw(o, samples[i]!, samples[i + 1]!, samples[i + 2]!);
      return;
    }
    this.addFixed(o, u.fixed, u.fixedT);
    this.condAfter(o, u.tail, u.wake);
  }

  private condAfter(o: Own, tail: ArrayLike<number>, wake: number): void {
    o.tail = Array.from(tail);
    o.rev++;
    if (o.condTimer !== null) this.h.timers.clearTimeout(o.condTimer);
    o.condTimer = null;
    if (wake < 0) return;
    // A pen standing still still gets its tail fixed and sent.
    o.condTimer = this.h.timers.setTimeout(() => {
      o.condTimer = null;
      if (this.own !== o || !o.cond) return;
      const u = o.cond.ic.tick(o.cond.now());
      if (!u) return this.condFailed(o);
      this.addFixed(o, u.fixed, u.fixedT);
      this.condAfter(o, u.tail, u.wake);
      this.h.emitLive();
    }, Math.ceil(wake) + 1);
  }

  private condFailed(o: Own): void {
    o.cond = null;
    o.tail = [];
    o.rev++;
    if (o.condTimer !== null) this.h.timers.clearTimeout(o.condTimer);
    o.condTimer = null;
  }

  /** Pen-up: the last frame goes out; the points to commit (the settled stroke when it matches the live one). */
  private finalPoints(o: Own): number[] {
    let settled: Float32Array | null = null;
    if (o.cond) {
      const c = o.cond;
      const started = c.now();
      const e = c.ic.end(c.now(), c.delta);
      if (e) {
        this.addFixed(o, e.fixed, e.fixedT);
        settled = e.settled;
        recordInkStat({ samples: e.samples, kept: e.kept, latP95: e.latP95, latMax: e.latMax, latN: e.latN, settleMs: c.now() - started, fellBack: false });
      } else {
        recordInkStat({ samples: 0, kept: 0, latP95: [0, 0, 0], latMax: [0, 0, 0], latN: [0, 0, 0], settleMs: 0, fellBack: true });
      }
      o.cond = null;
      o.tail = [];
    }
    const p = o.stroke.props.points;
    let sent: readonly number[] = p;
    if (o.core && !o.core.ownActive) this.leaveCore(o);
    if (o.core) {
      const lane = o.core;
      o.core = null;
      const pts = lane.ownEnd();
      if (pts && pts.length === p.length) sent = Array.from(pts);
      else if (!pts) {
        o.sent = Math.min(p.length / 2, lane.ownSentPoints);
        this.frame(o, true);
      }
    } else {
      this.frame(o, true);
    }
    return settled && settled.length === sent.length ? Array.from(settled) : sent.slice();
  }

  private pace(o: Own): void {
    if (o.timer !== null) return;
    const now = this.h.now();
    const due = Math.max(o.lastFrameAt + FRAME_GAP_MS, o.holdUntil);
    if (now >= due) {
      this.frame(o, false);
      return;
    }
    o.timer = this.h.timers.setTimeout(() => {
      o.timer = null;
      if (this.own === o) this.frame(o, false);
    }, due - now);
  }

  /** Sends the points not sent yet; the style goes in every frame so a receiver that missed the first still draws it right. */
  private frame(o: Own, end: boolean): void {
    const p = o.stroke.props.points;
    const n = p.length / 2;
    if (!end && (o.sent >= n || this.h.now() < o.holdUntil)) return;
    const sent = this.h.sendProgress({
      strokeId: o.stroke.id,
      pageId: this.h.state().viewPageId,
      points: encodePoints(p.slice(o.sent * 2)),
      type: o.stroke.type,
      end,
      style: { color: o.stroke.props.color, size: Math.round(o.stroke.props.size ?? 2) },
    });
    o.lastFrameAt = this.h.now();
    if (sent) {
      o.sent = n;
      o.framesSent++;
    }
  }

  private commitHighlight(o: Own, pageId: string): void {
    const [x0, y0, x1, y1] = o.stroke.props.points as [number, number, number, number];
    if (Math.hypot(x1 - x0, y1 - y0) < MIN_SPAN) return;
    const page = this.h.page(pageId);
    const obj: BObject = {
      id: o.stroke.id,
      type: ObjectType.HIGHLIGHT,
      groupId: '',
      zKey: nextZKey(page, this.h.now()),
      props: { color: o.stroke.props.color, size: HIGHLIGHT_SIZE, points: [x0, y0, x1, y1] },
    };
    this.h.addObject(pageId, obj, { baseSeq: o.baseSeq, noUndo: false });
  }

  private commitPen(o: Own, pageId: string, final: number[]): void {
    let points = final;
    let times: number[] | null = o.times.length === points.length / 2 ? o.times : null;
    if (points.length === 2) {
      // A click: a dot half a unit long.
      points = [points[0]!, points[1]!, points[0]! + 0.5, points[1]!];
      const t = o.times[0] ?? this.h.now();
      times = [t, t + 50];
    }
    const ink = this.h.pen.penInk(points, times, true);
    const pieces = cutStroke(points);
    const ranges = pieceRanges(points.length / 2);
    const group = pieces.length > 1 ? o.stroke.id : '';
    const added: BObject[] = [];
    for (let k = 0; k < pieces.length; k++) {
      const props: BProps = { color: o.stroke.props.color, size: o.stroke.props.size, points: pieces[k]! };
      if (ink) {
        const [a, b] = ranges[k]!;
        props.brush = 2;
        props.ink = ink.slice(a, b);
      }
      const obj: BObject = {
        id: k === 0 ? o.stroke.id : this.h.newId(),
        type: ObjectType.STROKE,
        groupId: group,
        zKey: nextZKey(this.h.page(pageId), this.h.now()),
        props,
      };
      if (this.h.addObject(pageId, obj, { baseSeq: o.baseSeq, noUndo: pieces.length > 1 })) added.push(obj);
    }
    if (added.length > 1) this.h.undoPush({ kind: 'batch', pageId, items: added.map((obj) => ({ kind: 'add', pageId, obj })) });
  }
}
