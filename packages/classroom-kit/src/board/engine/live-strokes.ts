// Others' strokes while they are drawn (kit path): frames appended to a live
// stroke per id, dropped when the object comes, the server cancels, the page
// changes or the sender goes silent; who is writing, and their cursors.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import type { StrokeProgress } from '../../generated/moravine/collab/v1/sync_pb';
import { decodePoints } from '../model/convert';
import { INKS } from '../model/vocab';
import type { CoreLane } from './core-lane';
import type { LiveStroke } from './own-stroke';
import { CURSOR_FADE_MS, type EngineTimers } from './types';

/** A live stroke without frames this long is removed. */
export const LIVE_STALE_MS = 5000;
/** Cursors older than this are left out. */
export const CURSOR_GONE_MS = 3 * CURSOR_FADE_MS;
export const BRUSH_INK = 2;

export interface Cursor {
  uid: string;
  x: number;
  y: number;
  color: string;
  name: string;
  stale: boolean;
}

export interface LiveHost {
  readonly viewerId: string;
  readonly timers: EngineTimers;
  now(): number;
  viewPageId(): string;
  isCommitted(id: string): boolean;
  /** "Is writing" changed. */
  setWriting(uids: readonly string[]): void;
  /** A group board notes who writes. */
  noteWriter(uid: string): void;
  nameShown(uid: string): string;
  emitLive(): void;
  /** The board-core lane, when the core path plays others' strokes. */
  lane?(): CoreLane | null;
}

export class LiveStrokes {
  readonly live = new Map<string, LiveStroke>();
  private writing: readonly string[] = [];
  private sweepTimer: unknown = null;
  private writingTimer: unknown = null;

  constructor(private readonly h: LiveHost) {}

  receive(f: StrokeProgress): void {
    if (f.uid === this.h.viewerId || this.h.isCommitted(f.strokeId)) return;
    this.h.noteWriter(f.uid);
    const lane = this.h.lane?.();
    if (lane) return lane.recv(f);
    if (f.pageId !== this.h.viewPageId()) {
      if (this.live.delete(f.strokeId)) this.changed();
      return;
    }
    const points = decodePoints(f.points);
    let s = this.live.get(f.strokeId);
    if (!s) {
      if (f.end && points.length === 0) return;
      s = {
        id: f.strokeId,
        uid: f.uid,
        type: f.type,
        props: { points: [], color: f.style?.color || 'black', size: f.style?.size || 2 },
        at: 0,
        end: false,
      };
      if (f.type === ObjectType.STROKE) s.props.brush = BRUSH_INK;
      this.live.set(f.strokeId, s);
    } else if (f.style?.color) {
      s.props.color = f.style.color;
      if (f.style.size) s.props.size = f.style.size;
    }
    for (const v of points) s.props.points.push(v);
    if (f.end && s.props.points.length === 0) this.live.delete(f.strokeId);
    else {
      s.at = this.h.now();
      s.end = f.end;
    }
    this.changed();
  }

  /** The stroke became an object, or the server cancelled it. */
  remove(id: string): void {
    this.h.lane?.()?.commit(id);
    if (this.live.delete(id)) this.changed();
  }

  /** The server cancelled it: with the core it fades out, else it goes. */
  cancel(id: string): void {
    const lane = this.h.lane?.();
    if (lane) lane.cancel(id);
    else this.remove(id);
  }

  /** The core lane changed the live map. */
  coreChanged(): void {
    this.recomputeWriting();
    this.h.emitLive();
  }

  /** Live strokes of a page (null: all) go. */
  drop(pageId: string | null, viewPageId: string): void {
    this.h.lane?.()?.clear(pageId);
    if (this.live.size === 0) return;
    // Only the viewed page's strokes are kept, so any page but it has none.
    if (pageId !== null && pageId !== viewPageId) return;
    this.live.clear();
    this.changed();
  }

  cursors(showAll: boolean, stageUid: string): Cursor[] {
    const now = this.h.now();
    const newest = new Map<string, LiveStroke>();
    for (const s of this.live.values()) {
      if (s.props.points.length < 2) continue;
      const b = newest.get(s.uid);
      if (!b || s.at > b.at) newest.set(s.uid, s);
    }
    const out: Cursor[] = [];
    for (const [uid, s] of newest) {
      const age = now - s.at;
      if (age > CURSOR_GONE_MS) continue;
      const p = s.props.points;
      const color = (INKS as readonly string[]).includes(s.props.color ?? '') ? s.props.color! : 'blue';
      out.push({ uid, x: p[p.length - 2]!, y: p[p.length - 1]!, color, name: showAll || uid === stageUid ? this.h.nameShown(uid) : '', stale: age > CURSOR_FADE_MS });
    }
    return out;
  }

  dispose(): void {
    this.clearTimer('sweepTimer');
    this.clearTimer('writingTimer');
    this.live.clear();
  }

  private changed(): void {
    this.recomputeWriting();
    this.scheduleSweep();
    this.h.emitLive();
  }

  private recomputeWriting(): void {
    const now = this.h.now();
    const uids: string[] = [];
    let next = Infinity;
    for (const s of this.live.values()) {
      const until = s.at + CURSOR_FADE_MS;
      if (until <= now) continue;
      if (!uids.includes(s.uid)) uids.push(s.uid);
      next = Math.min(next, until);
    }
    uids.sort();
    if (uids.length !== this.writing.length || uids.some((u, i) => u !== this.writing[i])) {
      this.writing = uids;
      this.h.setWriting(uids);
    }
    this.clearTimer('writingTimer');
    if (next !== Infinity) {
      this.writingTimer = this.h.timers.setTimeout(() => {
        this.writingTimer = null;
        this.recomputeWriting();
      }, next - now + 1);
    }
  }

  private scheduleSweep(): void {
    this.clearTimer('sweepTimer');
    let oldest = Infinity;
    for (const s of this.live.values()) oldest = Math.min(oldest, s.at);
    if (oldest === Infinity) return;
    this.sweepTimer = this.h.timers.setTimeout(() => {
      this.sweepTimer = null;
      const now = this.h.now();
      let gone = false;
      for (const [id, s] of this.live) {
        if (now - s.at >= LIVE_STALE_MS) {
          this.live.delete(id);
          gone = true;
        }
      }
      if (gone) this.changed();
      else this.scheduleSweep();
    }, Math.max(0, oldest + LIVE_STALE_MS - this.h.now()));
  }

  private clearTimer(k: 'sweepTimer' | 'writingTimer'): void {
    if (this[k] !== null) this.h.timers.clearTimeout(this[k]);
    this[k] = null;
  }
}
