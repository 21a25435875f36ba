// The op table of the board core and its shared records, each with the
// function that writes or reads it.

import type { IntXf } from '../transform';
import { coreCoord } from './limits';
import type { Reader, Writer } from './wire';

export const ABI_VERSION = 5;

export const OP = {
  OWN_BEGIN: 1,
  OWN_POINT: 2,
  OWN_TICK: 3,
  OWN_END: 4,
  OWN_CANCEL: 5,
  OWN_PUSH: 6,
  RECV: 10,
  COMMIT: 11,
  CANCEL: 12,
  REVOKE: 13,
  CLEAR_PAGE: 14,
  CLEAR_ALL: 15,
  VIEW_PAGE: 16,
  RTT: 17,
  TICK: 18,
  STATS: 19,
  SET_PERM: 20,
  BUCKET: 40,
  SAMPLE_HASH: 50,
  TEXT: 51,
  VERSION: 52,
  VS_ROLE: 60,
  VS_REMOTE: 61,
  VS_LOCK: 62,
  VS_INPUT: 63,
  VS_GESTURE_END: 64,
  VS_BACK: 65,
  VS_PAGE: 66,
  VS_HOLD: 67,
  VS_RESEND: 68,
  VS_TICK: 69,
  XF_HIT: 80,
  XF_BEGIN: 81,
  XF_UPDATE: 82,
  XF_END: 83,
  XF_APPLY: 84,
  IC_BEGIN: 90,
  IC_PUSH: 91,
  IC_TICK: 92,
  IC_END: 93,
  IC_CANCEL: 94,
  PEN_INK: 100,
  PEN_PIECE: 101,
  PEN_SHAPE: 102,
  PEN_SHAPES: 103,
} as const;

export type OpName = keyof typeof OP;

/** Transform handle codes, by index. */
export const HANDLES = ['none', 'move', 'rotate', 'n', 's', 'e', 'w', 'ne', 'nw', 'se', 'sw'] as const;
export type XfHandle = (typeof HANDLES)[number];

export const VIEW_ROLES = { solo: 0, controller: 1, follower: 2 } as const;
export type ViewRole = keyof typeof VIEW_ROLES;

export type GestureResult = 'applied' | 'held' | 'locked';
const RESULTS: readonly GestureResult[] = ['applied', 'held', 'locked'];

export interface CoreStyle {
  /** Object type: 1 pen stroke, 2 highlight. */
  kind: number;
  color: string;
  size: number;
  brush: number;
}

/** One live-stroke frame, field for field a StrokeProgress. */
export interface CoreFrame {
  strokeId: string;
  pageId: string;
  uid: string;
  style: CoreStyle;
  frame: number;
  points: number[];
  tMs: number[];
  sentMs: number;
  prevTail: number[];
  pressure: number[];
  end: boolean;
}

/** Top-left corner in board units, zoom 1 to 4. */
export interface CoreView {
  x: number;
  y: number;
  zoom: number;
}

/** The PageView of the wire: tenths and per mille. */
export interface WireView {
  x: number;
  y: number;
  zoom: number;
}

/** Selection frame: centre and size in board units, rotation in radians. */
export interface Obb {
  cx: number;
  cy: number;
  w: number;
  h: number;
  rot: number;
}

export interface GhostDelta {
  id: string;
  fresh: boolean;
  unsaved: boolean;
  fading: boolean;
  /** Author and style, on a fresh ghost only. */
  uid?: string;
  style?: CoreStyle;
  alpha: number;
  /** Index of the first point in `points`. */
  from: number;
  points: Float32Array;
}

export interface CondUpdate {
  fixed: Float32Array;
  fixedT: number[];
  tail: Float32Array;
  /** Ms until the next tick; negative = none needed. */
  wake: number;
}

export function writeStyle(w: Writer, s: CoreStyle): void {
  w.u32(s.kind).str(s.color).u32(s.size).u32(s.brush);
}

export function readStyle(r: Reader): CoreStyle {
  return { kind: r.u32(), color: r.str(), size: r.u32(), brush: r.u32() };
}

export function writeFrame(w: Writer, f: CoreFrame): void {
  w.str(f.strokeId).str(f.pageId).str(f.uid);
  writeStyle(w, f.style);
  w.u32(f.frame).i32s(f.points).u32s(f.tMs).f64(f.sentMs).i32s(f.prevTail).u32s(f.pressure).bool(f.end);
}

export function readFrame(r: Reader): CoreFrame {
  return {
    strokeId: r.str(),
    pageId: r.str(),
    uid: r.str(),
    style: readStyle(r),
    frame: r.u32(),
    points: r.i32s(),
    tMs: r.u32s(),
    sentMs: r.f64(),
    prevTail: r.i32s(),
    pressure: r.u32s(),
    end: r.bool(),
  };
}

export function readView(r: Reader): CoreView {
  return { x: r.f64(), y: r.f64(), zoom: r.f64() };
}

export function writeObb(w: Writer, o: Obb): void {
  w.f64(coreCoord(o.cx)).f64(coreCoord(o.cy)).f64(coreCoord(o.w)).f64(coreCoord(o.h)).f64(o.rot);
}

export function readObb(r: Reader): Obb {
  return { cx: r.f64(), cy: r.f64(), w: r.f64(), h: r.f64(), rot: r.f64() };
}

export function writeIntXf(w: Writer, t: IntXf): void {
  w.f64(t.a).f64(t.b).f64(t.c).f64(t.d).f64(t.e).f64(t.f).f64(t.rot).f64(t.scale);
}

export function readIntXf(r: Reader): IntXf {
  return { a: r.f64(), b: r.f64(), c: r.f64(), d: r.f64(), e: r.f64(), f: r.f64(), rot: r.f64(), scale: r.f64() };
}

export function readGhost(r: Reader): GhostDelta {
  const id = r.str();
  const flags = r.u8();
  const fresh = (flags & 1) !== 0;
  const g: GhostDelta = { id, fresh, unsaved: (flags & 2) !== 0, fading: (flags & 4) !== 0, alpha: 0, from: 0, points: new Float32Array(0) };
  if (fresh) {
    g.uid = r.str();
    g.style = readStyle(r);
  }
  g.alpha = r.f32();
  g.from = r.u32();
  g.points = r.f32a();
  return g;
}

export function readCondUpdate(r: Reader): CondUpdate {
  return { fixed: r.f32a(), fixedT: r.f64s(), tail: r.f32a(), wake: r.f64() };
}

export function gestureResult(code: number): GestureResult {
  return RESULTS[code] ?? 'applied';
}

export function handleName(code: number): XfHandle {
  return HANDLES[code] ?? 'none';
}
