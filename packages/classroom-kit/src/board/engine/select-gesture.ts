// Press, drag and release with the select tool: which gesture a press
// starts (a vertex drag, a handle of the core, a move of the object under
// the point, a marquee), the transform session while it runs, and what the
// release sends. A nudge or a command ends elsewhere (select-commands).

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import type { XfUpdate } from '../core/board-core';
import type { XfHandle } from '../core/records';
import { keptBoxes, slotsNear } from '../model/boxes';
import { inFrame, rectOf, type Frame, type Rect } from '../model/geometry';
import { topAt } from '../model/hit';
import type { BObject } from '../model/types';
import { expandGroups, snapTargets } from '../select/groups';
import { isIdentity, oneObjectProps } from '../select/one-object';
import { clampShift, selectionFrame, touchesRect } from '../select/frame';
import { XF_MAX_IDS as XF_CHUNK, xfFromMatrix, xfTranslate, type IntXf, type Matrix } from '../transform';
import { nearestVertex } from '../vertexedit/vertices';
import type { Mods, PressAnswer } from '../input/engine-port';
import { movableOf, sameOnWire, sendProps, type SelectHost } from './select-host';

/** Snap tolerance in CSS px and the smallest frame side, in units. */
const SNAP_PX = 6;
const MIN_SIZE = 8;

export interface HandleKinds {
  corners: boolean;
  edges: boolean;
  rotate: boolean;
}

/** Which handles the frame of these movable objects has. */
export function handleKinds(objects: readonly BObject[]): HandleKinds {
  if (objects.length === 0) return { corners: false, edges: false, rotate: false };
  if (objects.length > 1) return { corners: true, edges: false, rotate: true };
  const t = objects[0]!.type;
  return { corners: true, edges: t !== ObjectType.IMAGE && t !== ObjectType.TEXT, rotate: true };
}

/** A resize handle's direction in degrees, y downwards. */
const DIRECTION: Partial<Record<XfHandle, number>> = { e: 0, se: 45, s: 90, sw: 135, w: 180, nw: 225, n: 270, ne: 315 };
const RESIZE_CURSORS = ['ew-resize', 'nwse-resize', 'ns-resize', 'nesw-resize'] as const;

/** The CSS cursor of a core handle on a frame turned by rot radians. */
export function cursorOf(handle: XfHandle, rot: number): string {
  if (handle === 'move') return 'move';
  if (handle === 'rotate') return 'grab';
  const dir = DIRECTION[handle];
  if (dir === undefined) return 'default';
  const deg = dir + (rot * 180) / Math.PI;
  const step = ((Math.round(deg / 45) % 8) + 8) % 8;
  return RESIZE_CURSORS[step % 4]!;
}

interface Session {
  pageId: string;
  ids: string[];
  before: BObject[];
  handle: XfHandle;
  frame: Frame;
  result: XfUpdate | null;
  single: boolean;
  /** Set when moving without the core: the press point. */
  manual: { x: number; y: number } | null;
  /** Selected when the press ends without movement. */
  thenSelect: string[] | null;
}

interface Marquee {
  pageId: string;
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  base: string[];
  tap: number;
}

export interface DragPreview {
  ids: readonly string[];
  m: Matrix;
  guides: XfUpdate['guides'];
}

export class SelectGesture {
  private xf: Session | null = null;
  private marq: Marquee | null = null;

  constructor(
    private readonly h: SelectHost,
    /** Pending arrow moves are sent before any other command. */
    private readonly flush: () => void,
  ) {}

  get active(): boolean {
    return this.xf !== null || this.marq !== null;
  }

  /** Sets the selection, whole groups, published only when it changed. */
  select(ids: readonly string[]): void {
    const s = this.h.state();
    const page = this.h.page(s.viewPageId);
    const next = page ? expandGroups(page, ids) : [];
    if (next.length === s.selection.length && next.every((id, i) => id === s.selection[i])) return;
    this.h.set({ selection: next });
    this.h.emitLive();
  }

  movable(): BObject[] {
    const s = this.h.state();
    return movableOf(this.h, s.viewPageId, s.selection);
  }

  press(x: number, y: number, o: { shift?: boolean; tol: number; rotGap?: number }): PressAnswer {
    this.flush();
    if (this.h.state().tool !== 'select') return 'none';
    const pageId = this.h.writablePage();
    const page = pageId ? this.h.page(pageId) : null;
    if (!pageId || !page) return 'none';
    const shift = !!o.shift;
    const movable = this.movable();
    if (!shift && movable.length > 0) {
      if (this.h.vertex.press(x, y, o.tol)) return 'drag';
      const core = this.h.core();
      const frame = selectionFrame(movable);
      if (core && frame) {
        const handle = core.xfHit({ frame, x, y, tol: o.tol, rotGap: o.rotGap ?? 0, ...handleKinds(movable) });
        if (handle !== 'none' && handle !== 'move') return this.begin(pageId, movable, handle, x, y, null) ? 'drag' : 'none';
      }
    }
    const s = this.h.state();
    const hit = topAt(page, x, y, o.tol);
    if (hit) {
      const selected = s.selection.includes(hit.id);
      const group = expandGroups(page, [hit.id]);
      if (shift) {
        if (selected) {
          const drop = new Set(group);
          this.select(s.selection.filter((id) => !drop.has(id)));
        } else this.select([...s.selection, ...group]);
        return 'tap';
      }
      if (hit.props.locked || !this.h.mayTouch(hit.id, pageId)) {
        // A pinned background still lets the strokes on it be lassoed.
        this.select(s.leads || this.h.kind === 'workspace' ? group : []);
        this.startMarquee(pageId, x, y, this.h.state().selection, o.tol);
        return 'marquee';
      }
      let thenSelect: string[] | null = null;
      if (!selected) this.select(group);
      else if (s.selection.length > group.length) thenSelect = group;
      const moving = this.movable();
      return this.begin(pageId, moving, 'move', x, y, thenSelect) ? 'drag' : 'tap';
    }
    if (!shift) this.select([]);
    this.startMarquee(pageId, x, y, shift ? [...s.selection] : [], o.tol);
    return 'marquee';
  }

  private startMarquee(pageId: string, x: number, y: number, base: readonly string[], tol: number): void {
    this.marq = { pageId, x0: x, y0: y, x1: x, y1: y, base: [...base], tap: tol / 2 };
    this.h.setDrawing({ pageId, kind: 'marquee', end: () => this.cancel() });
    this.h.emitLive();
  }

  private begin(pageId: string, objects: BObject[], handle: XfHandle, x: number, y: number, thenSelect: string[] | null): boolean {
    const frame = selectionFrame(objects);
    if (!frame || objects.length === 0) return false;
    const core = this.h.core();
    let manual: Session['manual'] = null;
    if (core) {
      const one = objects.length === 1 ? objects[0]! : null;
      const freeCorners = !!one && (one.type === ObjectType.RECT || (one.type === ObjectType.ELLIPSE && !isCircle(one)));
      const snaps =
        handle === 'move'
          ? snapTargets(this.h.page(pageId)!, new Set(objects.map((o) => o.id)), this.h.visible(), { x: frame.cx, y: frame.cy })
          : { xs: [], ys: [] };
      const ok = core.xfBegin({ handle, frame, x, y, freeCorners, snapXs: snaps.xs, snapYs: snaps.ys, snapTol: SNAP_PX * this.h.unitsPerPx(), minSize: MIN_SIZE });
      if (!ok) return false;
    } else {
      if (handle !== 'move') return false;
      manual = { x, y };
    }
    this.xf = { pageId, ids: objects.map((o) => o.id), before: objects, handle, frame, result: null, single: objects.length === 1, manual, thenSelect };
    this.h.setDrawing({ pageId, kind: 'drag', end: (commit) => (commit ? this.release() : this.cancel()) });
    this.h.emitStatic();
    this.h.emitLive();
    return true;
  }

  drag(x: number, y: number, mods: Mods = {}): void {
    if (this.h.vertex.dragging) return this.h.vertex.move(x, y, mods);
    const m = this.marq;
    if (m) {
      m.x1 = x;
      m.y1 = y;
      this.h.emitLive();
      return;
    }
    const s = this.xf;
    if (!s) return;
    if (this.gone(s)) return;
    if (s.manual) {
      const [dx, dy] = clampShift(s.frame, x - s.manual.x, y - s.manual.y);
      s.result = {
        m: [1, 0, 0, 1, dx, dy],
        rot: 0,
        scale: 1,
        sx: 1,
        sy: 1,
        similar: true,
        frame: { ...s.frame, cx: s.frame.cx + dx, cy: s.frame.cy + dy },
        guides: [],
        int: xfTranslate(dx, dy),
      };
    } else {
      const r = this.h.core()?.xfUpdate(x, y, !!mods.shift, !!mods.alt);
      if (r) s.result = r;
    }
    this.h.emitLive();
  }

  /** After a change of a page: a drag whose object was removed elsewhere ends at once with a notice. */
  pageChanged(pageId: string): void {
    if (this.xf?.pageId === pageId) this.gone(this.xf);
    const v = this.h.vertex;
    if (v.dragging) {
      const id = v.preview()?.id;
      const page = this.h.page(pageId);
      if (id && page && !page.objects.has(id) && this.h.state().viewPageId === pageId) {
        v.cancel();
        this.h.notice('bXfGone');
      }
    }
  }

  /** A dragged object deleted elsewhere ends the drag with a notice. */
  private gone(s: Session): boolean {
    const page = this.h.page(s.pageId);
    if (page && s.ids.every((id) => page.objects.has(id))) return false;
    this.cancel();
    this.h.notice('bXfGone');
    return true;
  }

  release(): void {
    if (this.h.vertex.dragging) return this.h.vertex.release();
    if (this.marq) return this.endMarquee();
    const s = this.xf;
    if (!s || this.gone(s)) return;
    this.end();
    const r = s.result;
    if (!r || isIdentity(r.m) || this.h.writablePage() !== s.pageId) {
      if (s.thenSelect) this.select(s.thenSelect);
      this.repaint();
      return;
    }
    const page = this.h.page(s.pageId)!;
    if (s.single) {
      const was = s.before[0]!;
      const now = page.objects.get(was.id);
      // A change from elsewhere during the drag is not overwritten by props
      // built from before it; an own echo brings the same wire props back.
      if (now && (now === was || sameOnWire(now.props, was.props))) {
        const entry = sendProps(this.h, s.pageId, was.id, was.props, oneObjectProps(was, r));
        if (entry) this.h.undoPush(entry);
      }
    } else {
      const t = r.int ?? (r.similar ? xfFromMatrix(r.m, r.rot, r.scale) : null);
      if (t) sendXform(this.h, s.pageId, s.ids, t);
    }
    this.repaint();
    this.h.thumbnail(s.pageId);
  }

  private endMarquee(): void {
    const m = this.marq!;
    this.marq = null;
    this.h.setDrawing(null);
    const r = rectOf(m.x0, m.y0, m.x1, m.y1);
    if (r.w > m.tap || r.h > m.tap) {
      const page = this.h.page(m.pageId);
      if (page) {
        const base = m.base.filter((id) => !page.objects.get(id)?.props.locked);
        this.select([...base, ...marqueeIds(page, r, (o) => !o.props.locked && this.h.mayTouch(o.id, m.pageId))]);
      }
    }
    this.h.emitLive();
  }

  /** A tool or page change, lost access, a pointer cancel: nothing is sent. */
  cancel(): void {
    if (this.xf) {
      this.end();
      this.repaint();
    }
    if (this.marq) {
      this.marq = null;
      this.h.setDrawing(null);
      this.h.emitLive();
    }
  }

  private end(): void {
    if (!this.xf) return;
    if (!this.xf.manual) this.h.core()?.xfEnd();
    this.xf = null;
    this.h.setDrawing(null);
  }

  private repaint(): void {
    this.h.emitStatic();
    this.h.emitLive();
  }

  hoverCursor(x: number, y: number, o: { tol: number; rotGap: number }): string {
    const s = this.h.state();
    if (s.tool !== 'select' || !s.canWrite) return '';
    const movable = this.movable();
    if (movable.length === 0) return 'default';
    const vs = this.h.vertex.handles();
    if (vs && nearestVertex(vs, x, y, o.tol) >= 0) return 'crosshair';
    const frame = selectionFrame(movable);
    if (!frame) return 'default';
    const core = this.h.core();
    if (!core) return inFrame(frame, x, y, o.tol) ? 'move' : 'default';
    const handle = core.xfHit({ frame, x, y, tol: o.tol, rotGap: o.rotGap, ...handleKinds(movable) });
    return handle === 'none' ? 'default' : cursorOf(handle, frame.rot);
  }

  /** The dragged objects and their matrix while a transform runs. */
  preview(): DragPreview | null {
    const s = this.xf;
    if (!s) return null;
    return { ids: s.ids, m: s.result?.m ?? [1, 0, 0, 1, 0, 0], guides: s.result?.guides ?? [] };
  }

  /** The frame as the drag has it now, or null outside a drag. */
  dragFrame(): Frame | null {
    return this.xf ? (this.xf.result?.frame ?? this.xf.frame) : null;
  }

  marqueeRect(): Rect | null {
    const m = this.marq;
    return m ? rectOf(m.x0, m.y0, m.x1, m.y1) : null;
  }
}

const isCircle = (o: BObject): boolean => !!o.props.box && Math.abs(o.props.box.w - o.props.box.h) < 1e-6;

/** Every object the rectangle touches that `take` accepts: the grid's candidates, then the exact test. */
export function marqueeIds(page: Parameters<typeof keptBoxes>[0], r: Rect, take: (o: BObject) => boolean): string[] {
  const k = keptBoxes(page);
  const slots: number[] = [];
  const n = slotsNear(k, r.x, r.y, r.x + r.w, r.y + r.h, slots);
  const out: string[] = [];
  for (let i = 0; i < n; i++) {
    const o = k.of[slots[i]!];
    if (o && take(o) && touchesRect(o, r)) out.push(o.id);
  }
  return out;
}

/** Several objects move by one integer transform: ops of at most 300 ids, one undo entry. */
export function sendXform(h: SelectHost, pageId: string, ids: readonly string[], t: IntXf): void {
  const entry = { kind: 'xform' as const, pageId, ids: [] as string[], t };
  for (let i = 0; i < ids.length; i += XF_CHUNK) {
    const chunk = ids.slice(i, i + XF_CHUNK);
    const sent = h.transformObjects(pageId, chunk, t, () => {
      // A refused chunk never moved: undo leaves its objects alone.
      const drop = new Set(chunk);
      const keep = entry.ids.filter((id) => !drop.has(id));
      entry.ids.splice(0, entry.ids.length, ...keep);
      if (keep.length === 0) h.undoDrop(entry);
    });
    if (sent) entry.ids.push(...chunk);
  }
  if (entry.ids.length > 0) h.undoPush(entry);
  h.thumbnail(pageId);
  h.set({});
}

