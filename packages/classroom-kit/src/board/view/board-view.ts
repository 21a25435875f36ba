// The view shell: a thin layer around the board core's class-view machine.
// Every command goes through the core and is followed at once by a tick
// (the pump), which reads the display and the flags back, sends what the
// core asks to send and tells the host when something visible changed.
// Without a core the view is the whole page and gestures do nothing.

import { BoardCore } from '../core/board-core';
import type { CoreRuntime } from '../core/runtime';
import {
  FIT_VIEW,
  LIFT_MIN_STEP,
  LOCK_HINT_MS,
  PAGE_H,
  PAGE_W,
  VIEW_MIN_TICK_MS,
  sameView,
  wireOf,
  type CoreView,
  type GestureOutcome,
  type ViewGesture,
  type ViewHost,
  type ViewRole,
  type ViewSnapshot,
  type WireView,
} from './types';

export class BoardView {
  private core: BoardCore | null = null;
  private snap: ViewSnapshot = { display: { ...FIT_VIEW }, classView: { ...FIT_VIEW }, role: 'solo', mode: 'follow', locked: false, away: false, ready: false };
  private role: ViewRole = 'solo';
  private locked = false;
  private held = false;
  private lift = 0;
  private offline = false;
  private lastHint = -Infinity;
  private timer: unknown = null;
  private frameH: unknown = null;
  private disposed = false;

  constructor(
    private readonly host: ViewHost,
    private readonly runtime: () => CoreRuntime | null,
  ) {}

  get state(): Readonly<ViewSnapshot> {
    return this.snap;
  }

  /** Loads the core handle when the runtime is there; true once ready. */
  start(): boolean {
    const c = this.ensure();
    if (c) this.pump(false);
    return c !== null;
  }

  /** The view being drawn, the local lift included. */
  get display(): CoreView {
    const d = this.snap.display;
    return this.lift > 0 ? { x: d.x, y: d.y + this.lift, zoom: d.zoom } : d;
  }

  get lifted(): number {
    return this.lift;
  }

  /** A downward offset on this machine only; never sent. */
  setLift(units: number): void {
    const next = Number.isFinite(units) && units > 0 ? units : 0;
    if (Math.abs(next - this.lift) < LIFT_MIN_STEP && !(next === 0 && this.lift !== 0)) return;
    this.lift = next;
    this.host.changed();
  }

  setRole(role: ViewRole): void {
    if (role === this.role) return;
    this.role = role;
    const c = this.ensure();
    c?.viewRole(role);
    this.pump(true);
  }

  /** The page's stored view (null: the whole page): the view jumps there. */
  page(view: WireView | null): void {
    const c = this.ensure();
    if (!c) return;
    c.viewPage(view && view.zoom ? view : null);
    this.pump(true);
  }

  /** A class view from another machine (or the own echo of a commit). */
  remote(view: WireView, uid: string, sentMs: number, commit: boolean): boolean {
    const c = this.ensure();
    if (!c) return false;
    const changed = c.viewRemote(view, uid, sentMs, commit);
    this.pump(changed);
    return changed;
  }

  lock(locked: boolean): void {
    if (locked === this.locked) return;
    this.locked = locked;
    this.ensure()?.viewLock(locked);
    this.pump(true);
  }

  input(g: ViewGesture): GestureOutcome | undefined {
    const c = this.ensure();
    if (!c) return undefined;
    const r = c.viewInput(g.kind === 'set' ? { kind: 'set', ...g.view } : g, this.host.now());
    if (!r) return undefined;
    if (r.result === 'locked') {
      const t = this.host.now();
      if (t - this.lastHint >= LOCK_HINT_MS) {
        this.lastHint = t;
        this.host.lockedHint();
      }
      return 'locked';
    }
    if (r.result === 'applied') this.pump(true);
    return r.result;
  }

  gestureEnd(): void {
    if (!this.ensure()?.viewGestureEnd()) return;
    this.pump(false);
  }

  /** A follower returns to the class view. */
  back(): void {
    if (!this.ensure()?.viewBack()) return;
    this.pump(true);
  }

  /** A local drawing, drag or marquee holds the view while it lasts. */
  hold(held: boolean): void {
    if (held === this.held) return;
    this.held = held;
    this.ensure()?.viewHold(held);
    this.pump(false);
  }

  /** A commit could not go out: the current view is sent again after reconnecting. */
  markOffline(): void {
    this.offline = true;
  }

  reconnected(): void {
    if (!this.offline) return;
    this.offline = false;
    if (this.role !== 'controller') return;
    this.ensure()?.viewResend();
    this.pump(false);
  }

  /** A point of the board frame on screen (fractions) in board units. */
  toBoard(u: number, v: number): { x: number; y: number } {
    const d = this.display;
    return { x: d.x + (u * PAGE_W) / d.zoom, y: d.y + (v * PAGE_H) / d.zoom };
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.unschedule();
    this.core?.dispose();
    this.core = null;
  }

  // ---- the core ----

  private ensure(): BoardCore | null {
    if (this.disposed) return null;
    if (!this.core) {
      const rt = this.runtime();
      if (!rt || rt.gaveUp) return null;
      this.core = new BoardCore(rt);
      this.core.viewRole(this.role);
      this.core.viewLock(this.locked);
      if (this.held) this.core.viewHold(true);
      this.snap = { ...this.snap, ready: true, role: this.role, locked: this.locked };
      this.host.changed();
    } else if (this.core.takeReset()) {
      // A rebuilt core lost everything: it gets role, lock and the class view back.
      this.core.viewRole(this.role);
      this.core.viewLock(this.locked);
      this.core.viewPage(wireOfView(this.snap.classView));
      if (this.held) this.core.viewHold(true);
    }
    return this.core;
  }

  private pump(forced: boolean): void {
    const c = this.core;
    if (!c || this.disposed) return;
    this.unschedule();
    const t = c.viewTick(this.host.now());
    if (!t) return;
    const prev = this.snap;
    if (t.send) {
      const pageId = this.host.pageId();
      const wall = this.host.wall();
      if (t.send.kind === 'commit') this.host.sendCommit(pageId, t.send.view, wall);
      else this.host.sendLive(pageId, t.send.view, wall);
    }
    const next: ViewSnapshot = {
      display: t.display,
      classView: t.classView,
      role: this.role,
      mode: t.free ? 'free' : 'follow',
      locked: t.locked,
      away: t.away,
      ready: true,
    };
    this.snap = next;
    const visible =
      !sameView(prev.display, next.display) || prev.mode !== next.mode || prev.away !== next.away || prev.locked !== next.locked || prev.role !== next.role;
    if (visible || forced) this.host.changed();
    if (t.animating) this.schedule(0);
    else if (t.wake >= 0) this.schedule(Math.max(t.wake, VIEW_MIN_TICK_MS));
  }

  private schedule(ms: number): void {
    const run = () => {
      this.timer = this.frameH = null;
      this.pump(false);
    };
    if (ms === 0 && this.host.frame) this.frameH = this.host.frame(run);
    else this.timer = this.host.timers.setTimeout(run, Math.max(ms, VIEW_MIN_TICK_MS));
  }

  private unschedule(): void {
    if (this.timer !== null) this.host.timers.clearTimeout(this.timer);
    if (this.frameH !== null) this.host.cancelFrame?.(this.frameH);
    this.timer = this.frameH = null;
  }
}

function wireOfView(v: CoreView): WireView | null {
  return sameView(v, FIT_VIEW) ? null : wireOf(v);
}

