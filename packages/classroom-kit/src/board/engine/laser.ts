// The laser, the spotlight and the teacher's pointer: live frames only,
// never board content. Own trails go out at most every 33 ms with the tail
// already sent (so a receiver that lost a frame can join); the pointer at
// most every 50 ms; everything fades on the caller's clock and `effects`
// hands the live layer what is still alive on the viewed page.

import type { Laser, Pointer, Spotlight } from '../../generated/moravine/collab/v1/sync_pb';
import { decodePoints, encodePoints } from '../model/convert';
import { tenths, u64 } from '../model/units';
import type { BoardSync } from '../sync/board-sync';
import {
  DOUBLE_TAP_MS,
  DOUBLE_TAP_UNITS,
  FX_FRAME_MS,
  LASER_FADE_MS,
  LASER_FRAME_MS,
  LASER_MIN_STEP,
  LASER_STALE_MS,
  POINTER_FRAME_MS,
  POINTER_STALE_MS,
  SPOTLIGHT_MS,
  type LaserTrail,
  type SpotlightMark,
  type TeacherPointer,
  type ViewEffects,
} from '../view/types';
import { playSpotlightTone } from '../view/tone';
import type { BoardKind, DrawLayer, EngineState, EngineTimers, Viewer } from './types';

export interface LaserHost {
  kind: BoardKind;
  viewer: Viewer;
  timers: EngineTimers;
  sync: BoardSync;
  now(): number;
  state(): EngineState;
  set(patch: Partial<EngineState>): void;
  emitDraw(layer: DrawLayer): void;
  nameOf(uid: string): string;
  newId(): string;
  /** The screen's spotlight sound; without it a short tone. */
  playSound?: () => void;
  /** The visible area in board units. */
  visible(): { x: number; y: number; w: number; h: number };
}

interface OwnTrail {
  trail: LaserTrail;
  /** Points already sent. */
  sent: number;
  lastFrame: number;
  timer: unknown;
}

export class LaserPart {
  private readonly trails = new Map<string, LaserTrail>();
  private spots: SpotlightMark[] = [];
  private readonly pointers = new Map<string, TeacherPointer>();
  private own: OwnTrail | null = null;
  private lastUp: { x: number; y: number; t: number; pageId: string } | null = null;
  private pointerOn = false;
  private pointerAt: { x: number; y: number } | null = null;
  private pointerSentAt = -Infinity;
  private pointerTimer: unknown = null;
  private fxTimer: unknown = null;
  private disposed = false;

  constructor(private readonly h: LaserHost) {}

  /** Every trail alive, own and received. */
  get lasers(): readonly LaserTrail[] {
    return [...this.trails.values()];
  }

  // ---- own laser ----

  laserDown(x: number, y: number): boolean {
    const s = this.h.state();
    const pageId = s.viewPageId;
    if (!s.canLaser || !pageId || !Number.isFinite(x) || !Number.isFinite(y)) return false;
    const t = this.h.now();
    const up = this.lastUp;
    if (up && up.pageId === pageId && t - up.t <= DOUBLE_TAP_MS && Math.hypot(x - up.x, y - up.y) <= DOUBLE_TAP_UNITS) {
      this.lastUp = null;
      if (this.h.kind !== 'group') this.spotlight(x, y);
      return false;
    }
    this.endOwn();
    const trail: LaserTrail = { id: this.h.newId(), uid: this.h.viewer.id, name: this.h.nameOf(this.h.viewer.id), pageId, pts: [{ x, y, t }], ended: false };
    this.trails.set(trail.id, trail);
    this.own = { trail, sent: 0, lastFrame: -Infinity, timer: null };
    this.sendFrame(false);
    this.alive();
    return true;
  }

  laserMove(x: number, y: number): void {
    const o = this.own;
    if (!o || !Number.isFinite(x) || !Number.isFinite(y)) return;
    const last = o.trail.pts[o.trail.pts.length - 1]!;
    if (Math.hypot(x - last.x, y - last.y) < LASER_MIN_STEP) return;
    const t = this.h.now();
    o.trail.pts.push({ x, y, t });
    this.alive();
    const wait = o.lastFrame + LASER_FRAME_MS - t;
    if (wait <= 0) this.sendFrame(false);
    else
      o.timer ??= this.h.timers.setTimeout(() => {
        if (this.own !== o) return;
        o.timer = null;
        this.sendFrame(false);
      }, wait);
  }

  laserUp(): void {
    const o = this.own;
    if (!o) return;
    const last = o.trail.pts[o.trail.pts.length - 1]!;
    this.lastUp = { x: last.x, y: last.y, t: this.h.now(), pageId: o.trail.pageId };
    this.endOwn();
  }

  /** The own trail ends (the tool was left, the permission went): a final frame goes out. */
  dropOwn(): void {
    this.endOwn();
  }

  private endOwn(): void {
    const o = this.own;
    if (!o) return;
    if (o.timer !== null) this.h.timers.clearTimeout(o.timer);
    o.timer = null;
    this.sendFrame(true);
    o.trail.ended = true;
    this.own = null;
    this.alive();
  }

  private sendFrame(end: boolean): void {
    const o = this.own;
    if (!o) return;
    const pts = o.trail.pts;
    const fresh = pts.slice(o.sent);
    const tail = o.sent > 0 ? pts[o.sent - 1]! : null;
    if (fresh.length === 0 && !end) return;
    o.sent = pts.length;
    o.lastFrame = this.h.now();
    this.h.sync.sendLaser({
      trailId: o.trail.id,
      pageId: o.trail.pageId,
      points: encodePoints(fresh.flatMap((p) => [p.x, p.y])),
      prevTail: tail ? [tenths(tail.x), tenths(tail.y)] : [],
      end,
      sentMs: u64(Date.now()),
    });
  }

  // ---- spotlight ----

  spotlight(x: number, y: number): void {
    const s = this.h.state();
    if (!s.canLaser || !s.viewPageId || !Number.isFinite(x) || !Number.isFinite(y)) return;
    this.lastUp = { x, y, t: -Infinity, pageId: s.viewPageId };
    this.mark({ uid: this.h.viewer.id, pageId: s.viewPageId, x, y, at: this.h.now() });
    this.h.sync.sendSpotlight({ pageId: s.viewPageId, x: tenths(x), y: tenths(y) });
  }

  /** At the last laser point of the viewed page, else the middle of what is visible. */
  spotlightHere(): void {
    const pageId = this.h.state().viewPageId;
    const up = this.lastUp;
    if (up && up.pageId === pageId) return this.spotlight(up.x, up.y);
    const v = this.h.visible();
    this.spotlight(v.x + v.w / 2, v.y + v.h / 2);
  }

  private mark(m: SpotlightMark): void {
    this.spots = this.spots.filter((s) => m.at - s.at < SPOTLIGHT_MS);
    this.spots.push(m);
    const s = this.h.state();
    if (m.pageId === s.viewPageId && s.options.spotlightSound) {
      if (this.h.playSound) this.h.playSound();
      else playSpotlightTone();
    }
    this.alive();
  }

  // ---- pointer ----

  setPointerOn(on: boolean): void {
    if (this.h.kind !== 'board' || !this.h.viewer.isTeacher || on === this.pointerOn) return;
    this.pointerOn = on;
    this.h.set({ pointerOn: on });
    if (!on) this.pointerLeave(true);
  }

  pointerHover(x: number, y: number): void {
    if (!this.pointerOn || !Number.isFinite(x) || !Number.isFinite(y)) return;
    this.pointerAt = { x, y };
    const wait = this.pointerSentAt + POINTER_FRAME_MS - this.h.now();
    if (wait <= 0) this.sendPointer();
    else
      this.pointerTimer ??= this.h.timers.setTimeout(() => {
        this.pointerTimer = null;
        this.sendPointer();
      }, wait);
  }

  pointerLeave(force = false): void {
    if ((!this.pointerOn && !force) || this.pointerAt === null) return;
    this.pointerAt = null;
    if (this.pointerTimer !== null) this.h.timers.clearTimeout(this.pointerTimer);
    this.pointerTimer = null;
    this.h.sync.sendPointer({ pageId: this.h.state().viewPageId, x: 0, y: 0, hidden: true });
  }

  private sendPointer(): void {
    const p = this.pointerAt;
    if (!p || !this.pointerOn) return;
    this.pointerSentAt = this.h.now();
    this.h.sync.sendPointer({ pageId: this.h.state().viewPageId, x: tenths(p.x), y: tenths(p.y), hidden: false });
  }

  // ---- received ----

  receiveLaser(f: Laser): void {
    if (f.uid === this.h.viewer.id || !f.trailId) return;
    const t = this.h.now();
    let trail = this.trails.get(f.trailId);
    if (!trail) {
      trail = { id: f.trailId, uid: f.uid, name: this.h.nameOf(f.uid), pageId: f.pageId, pts: [], ended: false };
      this.trails.set(f.trailId, trail);
      // A lost first frame: the sender's tail joins the trail.
      if (f.prevTail.length >= 2) trail.pts.push({ x: f.prevTail[0]! / 10, y: f.prevTail[1]! / 10, t });
    }
    const pts = decodePoints(f.points);
    for (let i = 0; i + 1 < pts.length; i += 2) trail.pts.push({ x: pts[i]!, y: pts[i + 1]!, t });
    if (f.end) trail.ended = true;
    this.alive();
  }

  receiveSpotlight(f: Spotlight): void {
    if (f.uid === this.h.viewer.id) return;
    this.mark({ uid: f.uid, pageId: f.pageId, x: f.x / 10, y: f.y / 10, at: this.h.now() });
  }

  receivePointer(f: Pointer): void {
    if (f.uid === this.h.viewer.id) return;
    if (f.hidden) this.pointers.delete(f.uid);
    else this.pointers.set(f.uid, { uid: f.uid, name: this.h.nameOf(f.uid), pageId: f.pageId, x: f.x / 10, y: f.y / 10, at: this.h.now() });
    this.alive();
  }

  // ---- effects ----

  private expire(now: number): void {
    for (const [id, tr] of this.trails) {
      if (this.own?.trail === tr) continue;
      const last = tr.pts[tr.pts.length - 1]?.t ?? -Infinity;
      if ((tr.ended && now - last > LASER_FADE_MS) || now - last > LASER_STALE_MS) this.trails.delete(id);
    }
    this.spots = this.spots.filter((s) => now - s.at <= SPOTLIGHT_MS);
    for (const [uid, p] of this.pointers) if (now - p.at > POINTER_STALE_MS) this.pointers.delete(uid);
  }

  effects(): ViewEffects {
    const now = this.h.now();
    this.expire(now);
    const pageId = this.h.state().viewPageId;
    return {
      lasers: [...this.trails.values()].filter((t) => t.pageId === pageId),
      spots: this.spots.filter((s) => s.pageId === pageId),
      pointers: [...this.pointers.values()].filter((p) => p.pageId === pageId),
      now,
    };
  }

  private anyAlive(): boolean {
    return this.trails.size > 0 || this.spots.length > 0 || this.pointers.size > 0;
  }

  /** Something new to draw: a repaint now, and every 33 ms while anything lives. */
  private alive(): void {
    if (this.disposed) return;
    this.h.emitDraw('live');
    if (this.fxTimer !== null) return;
    const tick = () => {
      this.fxTimer = null;
      this.expire(this.h.now());
      this.h.emitDraw('live');
      if (this.anyAlive() && !this.disposed) this.fxTimer = this.h.timers.setTimeout(tick, FX_FRAME_MS);
    };
    this.fxTimer = this.h.timers.setTimeout(tick, FX_FRAME_MS);
  }

  dispose(): void {
    this.disposed = true;
    for (const t of [this.fxTimer, this.pointerTimer, this.own?.timer ?? null]) if (t !== null) this.h.timers.clearTimeout(t);
    this.fxTimer = this.pointerTimer = null;
    this.own = null;
  }
}
