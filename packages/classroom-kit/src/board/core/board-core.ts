// One core handle per consumer of an open board (the live-stroke lane, the
// transform gestures, the class view), with a method for every op, and the
// ink conditioner of a board engine. A failed call yields nothing; after a
// rebuild of the core the next call runs on a fresh handle.

import type { IntXf } from '../transform';
import {
  HANDLES,
  OP,
  VIEW_ROLES,
  gestureResult,
  handleName,
  readCondUpdate,
  readFrame,
  readGhost,
  readIntXf,
  readObb,
  readView,
  writeFrame,
  writeIntXf,
  writeObb,
  writeStyle,
  type CondUpdate,
  type CoreFrame,
  type CoreStyle,
  type CoreView,
  type GestureResult,
  type GhostDelta,
  type Obb,
  type ViewRole,
  type WireView,
  type XfHandle,
} from './records';
import { coreCoord, corePressure, coreQuantum, writeTriples } from './limits';
import { decode, type CoreRuntime } from './runtime';
import { Writer, type Reader } from './wire';

export interface OwnBegun {
  x: number;
  y: number;
  /** The previous stroke was unfinished: its last frame and its points. */
  stale?: { frame: CoreFrame; points: Float32Array };
}

export interface OwnEnded {
  frame: CoreFrame;
  points: Float32Array;
}

export interface TickReply {
  /** Ms until the next tick; 0 = next animation frame; −1 = none. */
  wake: number;
  ghosts: GhostDelta[];
  removed: string[];
  cancelled: string[];
}

export interface CoreStats {
  frames: number;
  legacyFrames: number;
  catchups: number;
  droppedLate: number;
  gapP50: number;
  gapP99: number;
  depth: number;
  cap: number;
  base: number;
  ghosts: number;
}

export interface CorePerm {
  mode: number;
  writers: readonly string[];
  /** Absent: the teachers are not known. */
  teachers?: readonly string[];
}

export type ViewInput =
  | { kind: 'zoomAt'; u: number; v: number; factor: number }
  | { kind: 'pan'; du: number; dv: number }
  | { kind: 'step'; dir: number; u: number; v: number }
  | { kind: 'set'; x: number; y: number; zoom: number }
  | {
      kind: 'pinch';
      start: CoreView;
      a0: [number, number];
      b0: [number, number];
      a1: [number, number];
      b1: [number, number];
    };

export interface ViewTick {
  display: CoreView;
  animating: boolean;
  wake: number;
  /** A view to send: live progress or a commit. */
  send: { kind: 'progress' | 'commit'; view: WireView } | null;
  free: boolean;
  locked: boolean;
  away: boolean;
  held: boolean;
  classView: CoreView;
}

export interface XfBegin {
  handle: XfHandle;
  frame: Obb;
  x: number;
  y: number;
  freeCorners: boolean;
  snapXs: readonly number[];
  snapYs: readonly number[];
  snapTol: number;
  minSize: number;
}

export interface XfHitArgs {
  frame: Obb;
  x: number;
  y: number;
  tol: number;
  rotGap: number;
  corners: boolean;
  edges: boolean;
  rotate: boolean;
}

export interface XfUpdate {
  /** Board to board: x' = m0·x + m2·y + m4, y' = m1·x + m3·y + m5. */
  m: [number, number, number, number, number, number];
  rot: number;
  scale: number;
  sx: number;
  sy: number;
  similar: boolean;
  frame: Obb;
  guides: { axis: 0 | 1; pos: number }[];
  int: IntXf | null;
}

export interface CondEnd {
  fixed: Float32Array;
  fixedT: number[];
  settled: Float32Array;
  samples: number;
  kept: number;
  /** By hold reason: none, corner, extremum. */
  latP95: [number, number, number];
  latMax: [number, number, number];
  latN: [number, number, number];
}

/** Every live BoardCore of the page, for the diagnostics hook. */
export const liveBoardCores = new Set<BoardCore>();

const VIEW_KINDS = { zoomAt: 0, pan: 1, step: 2, set: 3, pinch: 4 } as const;
const ok = (): true => true;
const triple = (r: Reader, read: () => number): [number, number, number] => [read.call(r), read.call(r), read.call(r)];

export class BoardCore {
  private handle = 0;
  private epoch = -1;
  private reset = false;
  private disposed = false;

  constructor(private readonly rt: CoreRuntime) {
    liveBoardCores.add(this);
  }

  /** True once after the core was rebuilt under this consumer. */
  takeReset(): boolean {
    this.noticeEpoch();
    const r = this.reset;
    this.reset = false;
    return r;
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.rt.drop(this.handle, this.epoch);
    this.handle = 0;
    liveBoardCores.delete(this);
  }

  // Handles of an older instance are gone with it; never dropped.
  private noticeEpoch(): void {
    if (this.epoch === this.rt.epoch) return;
    if (this.epoch !== -1) this.reset = true;
    this.epoch = this.rt.epoch;
    this.handle = 0;
  }

  private run<T>(op: number, fill: ((w: Writer) => void) | null, read: (r: Reader) => T): T | undefined {
    if (this.disposed || this.rt.gaveUp) return undefined;
    this.noticeEpoch();
    if (this.handle === 0) {
      this.handle = this.rt.newHandle();
      if (this.handle === 0) return undefined;
    }
    let req: Uint8Array | null = null;
    if (fill) {
      const w = new Writer();
      fill(w);
      req = w.bytes();
    }
    return decode(this.rt.call(this.handle, op, req), read);
  }

  private act(op: number, fill: ((w: Writer) => void) | null = null): boolean {
    return this.run(op, fill, ok) ?? false;
  }

  ownBegin(strokeId: string, pageId: string, style: CoreStyle, x: number, y: number, now: number, wall: number, pressure?: number): OwnBegun | undefined {
    return this.run(
      OP.OWN_BEGIN,
      (w) => {
        w.str(strokeId).str(pageId);
        writeStyle(w, style);
        w.f64(coreCoord(x)).f64(coreCoord(y)).f64(now).f64(wall).bool(pressure !== undefined).f64(corePressure(pressure ?? 0));
      },
      (r) => {
        const out: OwnBegun = { x: r.f32(), y: r.f32() };
        if (r.bool()) out.stale = { frame: readFrame(r), points: r.f32a() };
        return out;
      },
    );
  }

  /** The filtered point, or `skip` when it was too close to the previous one. */
  ownPoint(x: number, y: number, now: number, pressure?: number): { x: number; y: number } | 'skip' | undefined {
    return this.run(
      OP.OWN_POINT,
      (w) => w.f64(coreCoord(x)).f64(coreCoord(y)).f64(now).bool(pressure !== undefined).f64(corePressure(pressure ?? 0)),
      (r) => (r.bool() ? { x: r.f32(), y: r.f32() } : ('skip' as const)),
    );
  }

  /** The frame to send, or null when none is due. */
  ownTick(now: number, wall: number): CoreFrame | null | undefined {
    return this.run(OP.OWN_TICK, (w) => w.f64(now).f64(wall), (r) => (r.bool() ? readFrame(r) : null));
  }

  /** The last frame and every point, or null when no stroke was in progress. */
  ownEnd(now: number, wall: number): OwnEnded | null | undefined {
    return this.run(OP.OWN_END, (w) => w.f64(now).f64(wall), (r) => (r.bool() ? { frame: readFrame(r), points: r.f32a() } : null));
  }

  ownCancel(): boolean {
    return this.act(OP.OWN_CANCEL);
  }

  /** Already conditioned points as x, y, t triples. */
  ownPush(points: ArrayLike<number>): boolean {
    return this.act(OP.OWN_PUSH, (w) => writeTriples(w, points));
  }

  recv(frame: CoreFrame, now: number, wall: number): boolean {
    return this.act(OP.RECV, (w) => {
      writeFrame(w, frame);
      w.f64(now).f64(wall);
    });
  }

  commit(strokeId: string, now: number): boolean {
    return this.act(OP.COMMIT, (w) => w.str(strokeId).f64(now));
  }

  cancel(strokeId: string, now: number): boolean {
    return this.act(OP.CANCEL, (w) => w.str(strokeId).f64(now));
  }

  revoke(uid: string, now: number): boolean {
    return this.act(OP.REVOKE, (w) => w.str(uid).f64(now));
  }

  clearPage(pageId: string): boolean {
    return this.act(OP.CLEAR_PAGE, (w) => w.str(pageId));
  }

  clearAll(): boolean {
    return this.act(OP.CLEAR_ALL);
  }

  /** The page whose ghosts are reported; null = none. */
  setViewPage(pageId: string | null): boolean {
    return this.act(OP.VIEW_PAGE, (w) => w.str(pageId ?? ''));
  }

  rtt(now: number, ms: number): boolean {
    return this.act(OP.RTT, (w) => w.f64(now).f64(ms));
  }

  tick(now: number): TickReply | undefined {
    return this.run(
      OP.TICK,
      (w) => w.f64(now),
      (r) => {
        const wake = r.f64();
        const n = r.u32();
        const ghosts: GhostDelta[] = [];
        for (let i = 0; i < n; i++) ghosts.push(readGhost(r));
        return { wake, ghosts, removed: r.strs(), cancelled: r.strs() };
      },
    );
  }

  stats(now: number): CoreStats | undefined {
    return this.run(
      OP.STATS,
      (w) => w.f64(now),
      (r) => ({
        frames: r.u32(),
        legacyFrames: r.u32(),
        catchups: r.u32(),
        droppedLate: r.u32(),
        gapP50: r.f64(),
        gapP99: r.f64(),
        depth: r.f64(),
        cap: r.f64(),
        base: r.f64(),
        ghosts: r.u32(),
      }),
    );
  }

  setPerm(perm: CorePerm, now: number): boolean {
    return this.act(OP.SET_PERM, (w) => {
      w.u32(perm.mode).strs(perm.writers).bool(perm.teachers !== undefined);
      if (perm.teachers) w.strs(perm.teachers);
      w.f64(now);
    });
  }

  bucket(now: number, wanted: number): { granted: number; waitMs: number } | undefined {
    return this.run(OP.BUCKET, (w) => w.f64(now).u32(wanted), (r) => ({ granted: r.u32(), waitMs: r.f64() }));
  }

  /** The status text of a code; empty when the core has none. */
  text(code: string): string {
    return this.run(OP.TEXT, (w) => w.str(code), (r) => r.str()) ?? '';
  }

  viewRole(role: ViewRole): boolean {
    return this.act(OP.VS_ROLE, (w) => w.u8(VIEW_ROLES[role]));
  }

  /** Whether the class view changed. */
  viewRemote(view: WireView, uid: string, sentMs: number, commit: boolean): boolean {
    return this.run(OP.VS_REMOTE, (w) => w.i32(view.x).i32(view.y).u32(view.zoom).str(uid).f64(sentMs).bool(commit), (r) => r.bool()) ?? false;
  }

  viewLock(locked: boolean): boolean {
    return this.act(OP.VS_LOCK, (w) => w.bool(locked));
  }

  viewInput(input: ViewInput, now: number): { result: GestureResult; display: CoreView } | undefined {
    return this.run(
      OP.VS_INPUT,
      (w) => {
        w.u8(VIEW_KINDS[input.kind]);
        switch (input.kind) {
          case 'zoomAt':
            w.f64(coreCoord(input.u)).f64(coreCoord(input.v)).f64(coreCoord(input.factor));
            break;
          case 'pan':
            w.f64(coreCoord(input.du)).f64(coreCoord(input.dv));
            break;
          case 'step':
            w.f64(input.dir).f64(coreCoord(input.u)).f64(coreCoord(input.v));
            break;
          case 'set':
            w.f64(coreCoord(input.x)).f64(coreCoord(input.y)).f64(coreCoord(input.zoom));
            break;
          case 'pinch':
            w.f64(coreCoord(input.start.x)).f64(coreCoord(input.start.y)).f64(coreCoord(input.start.zoom));
            for (const [x, y] of [input.a0, input.b0, input.a1, input.b1]) w.f64(coreCoord(x)).f64(coreCoord(y));
            break;
        }
        w.f64(now);
      },
      (r) => ({ result: gestureResult(r.u8()), display: readView(r) }),
    );
  }

  viewGestureEnd(): boolean {
    return this.act(OP.VS_GESTURE_END);
  }

  viewBack(): boolean {
    return this.act(OP.VS_BACK);
  }

  /** The page's stored view, or null for the fit view. */
  viewPage(view: WireView | null): boolean {
    return this.act(OP.VS_PAGE, (w) => w.bool(view !== null).i32(view?.x ?? 0).i32(view?.y ?? 0).u32(view?.zoom ?? 0));
  }

  viewHold(held: boolean): boolean {
    return this.act(OP.VS_HOLD, (w) => w.bool(held));
  }

  viewResend(): boolean {
    return this.act(OP.VS_RESEND);
  }

  viewTick(now: number): ViewTick | undefined {
    return this.run(
      OP.VS_TICK,
      (w) => w.f64(now),
      (r) => {
        const display = readView(r);
        const animating = r.bool();
        const wake = r.f64();
        const kind = r.u8();
        const send = kind === 0 ? null : { kind: kind === 2 ? ('commit' as const) : ('progress' as const), view: { x: r.i32(), y: r.i32(), zoom: r.u32() } };
        const free = r.u8() === 1;
        return { display, animating, wake, send, free, locked: r.bool(), away: r.bool(), held: r.bool(), classView: readView(r) };
      },
    );
  }

  xfHit(a: XfHitArgs): XfHandle {
    return (
      this.run(
        OP.XF_HIT,
        (w) => {
          writeObb(w, a.frame);
          w.f64(coreCoord(a.x)).f64(coreCoord(a.y)).f64(coreCoord(a.tol)).f64(coreCoord(a.rotGap)).bool(a.corners).bool(a.edges).bool(a.rotate);
        },
        (r) => handleName(r.u8()),
      ) ?? 'none'
    );
  }

  xfBegin(a: XfBegin): boolean {
    return this.act(OP.XF_BEGIN, (w) => {
      w.u8(HANDLE_CODES.get(a.handle) ?? 0);
      writeObb(w, a.frame);
      w.f64(coreCoord(a.x)).f64(coreCoord(a.y)).bool(a.freeCorners).f64s(a.snapXs.map(coreCoord)).f64s(a.snapYs.map(coreCoord));
      w.f64(coreCoord(a.snapTol)).f64(coreCoord(a.minSize));
    });
  }

  xfUpdate(x: number, y: number, shift: boolean, alt: boolean): XfUpdate | undefined {
    return this.run(
      OP.XF_UPDATE,
      (w) => w.f64(coreCoord(x)).f64(coreCoord(y)).bool(shift).bool(alt),
      (r) => {
        const m: XfUpdate['m'] = [r.f64(), r.f64(), r.f64(), r.f64(), r.f64(), r.f64()];
        const rot = r.f64();
        const scale = r.f64();
        const sx = r.f64();
        const sy = r.f64();
        const similar = r.bool();
        const frame = readObb(r);
        const n = r.u32();
        const guides: XfUpdate['guides'] = [];
        for (let i = 0; i < n; i++) guides.push({ axis: r.u8() === 1 ? 1 : 0, pos: r.f64() });
        const int = r.bool() ? readIntXf(r) : null;
        return { m, rot, scale, sx, sy, similar, frame, guides, int };
      },
    );
  }

  xfEnd(): boolean {
    return this.act(OP.XF_END);
  }

  /** Points in tenths (x, y pairs) through the integer transform. */
  xfApplyPoints(t: IntXf, points: ArrayLike<number>): number[] | undefined {
    return this.run(OP.XF_APPLY, (w) => xfHead(w, t, 0).i32s(points), (r) => r.i32s());
  }

  xfApplyRect(t: IntXf, box: { x: number; y: number; w: number; h: number }): { x: number; y: number; w: number; h: number } | undefined {
    return this.run(
      OP.XF_APPLY,
      (w) => xfHead(w, t, 1).i32(box.x).i32(box.y).i32(box.w).i32(box.h),
      (r) => ({ x: r.i32(), y: r.i32(), w: r.i32(), h: r.i32() }),
    );
  }

  xfApplyRotation(t: IntXf, rotation: number): number | undefined {
    return this.run(OP.XF_APPLY, (w) => xfHead(w, t, 2).i32(rotation), (r) => r.i32());
  }

  xfApplyFont(t: IntXf, fontSize: number): number | undefined {
    return this.run(OP.XF_APPLY, (w) => xfHead(w, t, 3).u32(fontSize), (r) => r.u32());
  }

  /** The inverse transform, or null when t has no valid inverse. */
  xfInverse(t: IntXf): IntXf | null | undefined {
    return this.run(OP.XF_APPLY, (w) => xfHead(w, t, 4), (r) => (r.bool() ? readIntXf(r) : null));
  }
}

const HANDLE_CODES = new Map<XfHandle, number>(HANDLES.map((h, i) => [h, i]));

function xfHead(w: Writer, t: IntXf, mode: number): Writer {
  writeIntXf(w, t);
  return w.u8(mode);
}

/**
 * The ink conditioner of one board engine. Live from a successful begin to
 * the end or a cancel; a failed call or a rebuild of the core ends the live
 * state, and it answers nothing until the next begin.
 */
export class InkConditioner {
  private handle = 0;
  private epoch = -1;
  private live = false;
  private disposed = false;

  constructor(private readonly rt: CoreRuntime) {}

  get active(): boolean {
    return this.live && this.epoch === this.rt.epoch && !this.rt.gaveUp;
  }

  begin(qx: number, qy: number, x: number, y: number, t: number, minAfter: number): boolean {
    if (this.disposed || this.rt.gaveUp) return false;
    if (this.epoch !== this.rt.epoch || this.handle === 0) {
      this.epoch = this.rt.epoch;
      this.handle = this.rt.newHandle();
      if (this.handle === 0) return false;
    }
    const req = new Writer().f64(coreQuantum(qx)).f64(coreQuantum(qy)).f64(coreCoord(x)).f64(coreCoord(y)).f64(t).u32(minAfter).bytes();
    this.live = this.rt.call(this.handle, OP.IC_BEGIN, req) !== undefined;
    return this.live;
  }

  /** Samples as x, y, t triples. */
  push(samples: ArrayLike<number>, now: number): CondUpdate | undefined {
    return this.liveCall(OP.IC_PUSH, writeTriples(new Writer(), samples).f64(now), readCondUpdate);
  }

  tick(now: number): CondUpdate | undefined {
    return this.liveCall(OP.IC_TICK, new Writer().f64(now), readCondUpdate);
  }

  end(now: number, delta: number): CondEnd | undefined {
    const out = this.liveCall(OP.IC_END, new Writer().f64(now).f64(delta), (r) => ({
      fixed: r.f32a(),
      fixedT: r.f64s(),
      settled: r.f32a(),
      samples: r.u32(),
      kept: r.u32(),
      latP95: triple(r, r.f32),
      latMax: triple(r, r.f32),
      latN: triple(r, r.u32),
    }));
    this.live = false;
    return out;
  }

  cancel(): void {
    if (this.active) this.rt.call(this.handle, OP.IC_CANCEL, null);
    this.live = false;
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.live = false;
    this.rt.drop(this.handle, this.epoch);
    this.handle = 0;
  }

  private liveCall<T>(op: number, w: Writer, read: (r: Reader) => T): T | undefined {
    if (!this.active || this.disposed) {
      this.live = false;
      return undefined;
    }
    const out = decode(this.rt.call(this.handle, op, w.bytes()), read);
    if (out === undefined) this.live = false;
    return out;
  }
}
