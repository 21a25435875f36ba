// The class view's public shapes: views in board units and on the wire,
// the roles, what the view shell exposes, the engine's ViewUi, the
// gestures, the host the shell talks to, and the transient pointing marks
// (laser trails, spotlight rings, the teacher's pointer).

import type { CoreView, ViewRole, WireView } from '../core/records';
import type { EngineTimers } from '../engine/types';

export type { CoreView, ViewRole, WireView } from '../core/records';

/** The page is 1600 × 900 units; a view shows 1600/zoom × 900/zoom of it. */
export const PAGE_W = 1600;
export const PAGE_H = 900;
export const MIN_ZOOM = 1;
export const MAX_ZOOM = 4;
/** The whole page. */
export const FIT_VIEW: Readonly<CoreView> = Object.freeze({ x: 0, y: 0, zoom: 1 });

/** A zoom at or below this shows the whole page. */
export const NO_ZOOM_LIMIT = 1.001;
/** The "teacher is leading" hint at most this often. */
export const LOCK_HINT_MS = 5000;
/** Lift changes smaller than this are ignored. */
export const LIFT_MIN_STEP = 0.5;
/** The shell's shortest timer between ticks. */
export const VIEW_MIN_TICK_MS = 16;

export const LASER_FRAME_MS = 33;
export const DOUBLE_TAP_MS = 350;
export const DOUBLE_TAP_UNITS = 30;
export const LASER_FADE_MS = 1500;
/** A trail that never got its end goes after this long. */
export const LASER_STALE_MS = 6000;
/** A laser point closer than this to the previous one is not kept. */
export const LASER_MIN_STEP = 1;
export const SPOTLIGHT_MS = 2000;
export const POINTER_FRAME_MS = 50;
export const POINTER_STALE_MS = 3000;
export const FX_FRAME_MS = 33;

/** The wire form: x and y in tenths, zoom per mille. */
export function wireOf(v: CoreView): WireView {
  return { x: Math.round(v.x * 10), y: Math.round(v.y * 10), zoom: Math.round(v.zoom * 1000) };
}

/** Board units back from the wire; a zoom of 0 (no view) is the whole page. */
export function viewOf(w: WireView | null | undefined): CoreView {
  if (!w || !w.zoom) return { ...FIT_VIEW };
  return { x: w.x / 10, y: w.y / 10, zoom: w.zoom / 1000 };
}

export function sameView(a: CoreView, b: CoreView): boolean {
  return a.x === b.x && a.y === b.y && a.zoom === b.zoom;
}

export type FollowMode = 'follow' | 'free';

/** What the view shell exposes. */
export interface ViewSnapshot {
  /** The eased view being drawn (without the local lift). */
  display: CoreView;
  /** The latest class view; for a student the teacher's. */
  classView: CoreView;
  role: ViewRole;
  mode: FollowMode;
  locked: boolean;
  /** A free student whose teacher has changed the view since. */
  away: boolean;
  /** The board core is loaded; without it the view stays the whole page. */
  ready: boolean;
}

/** The class view as the engine state publishes it. */
export interface ViewUi {
  ready: boolean;
  role: ViewRole;
  mode: FollowMode;
  locked: boolean;
  away: boolean;
  /** The display zoom is above the no-zoom limit. */
  zoomed: boolean;
}

export const INITIAL_VIEW_UI: Readonly<ViewUi> = Object.freeze({
  ready: false,
  role: 'solo',
  mode: 'follow',
  locked: false,
  away: false,
  zoomed: false,
});

export function sameViewUi(a: ViewUi, b: ViewUi): boolean {
  return a.ready === b.ready && a.role === b.role && a.mode === b.mode && a.locked === b.locked && a.away === b.away && a.zoomed === b.zoomed;
}

/** u and v are fractions (0..1) of the board frame on screen. */
export type ViewGesture =
  | { kind: 'zoomAt'; u: number; v: number; factor: number }
  | { kind: 'pan'; du: number; dv: number }
  | { kind: 'step'; dir: number; u: number; v: number }
  | { kind: 'set'; view: CoreView }
  | { kind: 'pinch'; start: CoreView; a0: [number, number]; b0: [number, number]; a1: [number, number]; b1: [number, number] };

export type GestureOutcome = 'applied' | 'held' | 'locked';

export interface ViewHost {
  /** Monotonic ms: the core's clock. */
  now(): number;
  /** Epoch ms: the `sent_ms` of what goes out. */
  wall(): number;
  /** The viewed page. */
  pageId(): string;
  sendLive(pageId: string, view: WireView, sentMs: number): void;
  sendCommit(pageId: string, view: WireView, sentMs: number): void;
  /** Something visible changed. */
  changed(): void;
  /** A follower tried to move the view while the teacher leads. */
  lockedHint(): void;
  timers: EngineTimers;
  /** The next animation frame; without it a 16 ms timer. */
  frame?(fn: () => void): unknown;
  cancelFrame?(h: unknown): void;
}

export interface LaserPoint {
  x: number;
  y: number;
  /** Local ms the point was drawn or arrived. */
  t: number;
}

export interface LaserTrail {
  id: string;
  uid: string;
  name: string;
  pageId: string;
  pts: LaserPoint[];
  ended: boolean;
}

export interface SpotlightMark {
  uid: string;
  pageId: string;
  x: number;
  y: number;
  at: number;
}

export interface TeacherPointer {
  uid: string;
  name: string;
  pageId: string;
  x: number;
  y: number;
  at: number;
}

/** What the live layer draws of the viewed page, and the time it was read. */
export interface ViewEffects {
  lasers: LaserTrail[];
  spots: SpotlightMark[];
  pointers: TeacherPointer[];
  now: number;
}
