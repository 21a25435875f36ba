// The select tool's commands on the selection: arrow moves, delete, front
// and back, restyle, pin, select all. Each is one undo entry.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { deleteObject, setObject } from '../model/boxes';
import { fitText } from '../model/convert';
import { isShapeType } from '../model/geometry';
import { ops } from '../model/ops';
import type { BObject, BProps } from '../model/types';
import { SIZE_PX, type SizeName } from '../model/vocab';
import { byZ } from '../model/zkey';
import { clampShift, selectionFrame } from '../select/frame';
import { keysAbove, keysBelow } from '../select/zkeys';
import { transformProps, xfTranslate, type Matrix } from '../transform';
import type { UndoEntry } from './seams';
import { movableOf, pushEntries, sendProps, type SelectHost } from './select-host';
import { sendXform, type SelectGesture } from './select-gesture';

export const NUDGE_IDLE_MS = 500;

interface Nudge {
  pageId: string;
  key: string;
  ids: string[];
  frame: NonNullable<ReturnType<typeof selectionFrame>>;
  dx: number;
  dy: number;
  timer: unknown;
}

export interface Restyle {
  color?: string;
  size?: string;
  fontSize?: number;
  dashed?: boolean;
  bold?: boolean;
  italic?: boolean;
}

export class SelectCommands {
  private nudging: Nudge | null = null;

  constructor(
    private readonly h: SelectHost,
    private readonly g: SelectGesture,
  ) {}

  // ---- arrow keys ----

  /**
   * Arrow moves gather into one change. The page is left as it is while
   * they gather (the live layer shows the shift), so a change from
   * elsewhere lands on it untouched and the flush adds the shift to the
   * objects as they are then.
   */
  nudge(dx: number, dy: number): boolean {
    const pageId = this.h.writablePage();
    if (!pageId || this.h.drawing() || this.g.active) return false;
    const movable = this.g.movable();
    if (movable.length === 0) return false;
    const ids = movable.map((o) => o.id);
    const key = ids.join('\n');
    if (this.nudging && (this.nudging.pageId !== pageId || this.nudging.key !== key)) this.flushNudge();
    let n = this.nudging;
    if (!n) n = this.nudging = { pageId, key, ids, frame: selectionFrame(movable)!, dx: 0, dy: 0, timer: null };
    const [cx, cy] = clampShift(n.frame, n.dx + dx, n.dy + dy);
    const moved = cx !== n.dx || cy !== n.dy;
    n.dx = cx;
    n.dy = cy;
    if (n.timer !== null) this.h.timers.clearTimeout(n.timer);
    n.timer = this.h.timers.setTimeout(() => this.flushNudge(), NUDGE_IDLE_MS);
    this.h.emitStatic();
    this.h.emitLive();
    return moved;
  }

  flushNudge(): void {
    const n = this.nudging;
    if (!n) return;
    this.nudging = null;
    if (n.timer !== null) this.h.timers.clearTimeout(n.timer);
    this.h.emitStatic();
    this.h.emitLive();
    const t = xfTranslate(n.dx, n.dy);
    const page = this.h.page(n.pageId);
    if (!page || (t.e === 0 && t.f === 0) || this.h.writablePage() !== n.pageId) return;
    const present = movableOf(this.h, n.pageId, n.ids);
    if (present.length === 1) {
      const o = present[0]!;
      const entry = sendProps(this.h, n.pageId, o.id, o.props, transformProps(o.type, o.props, t));
      if (entry) this.h.undoPush(entry);
      this.h.thumbnail(n.pageId);
    } else if (present.length > 1) sendXform(this.h, n.pageId, present.map((o) => o.id), t);
    this.h.emitStatic();
  }

  /** The shift the live layer shows while arrow moves gather. */
  nudgePreview(): { ids: readonly string[]; m: Matrix } | null {
    const n = this.nudging;
    if (!n) return null;
    const t = xfTranslate(n.dx, n.dy);
    return { ids: n.ids, m: [1, 0, 0, 1, t.e / 10, t.f / 10] };
  }

  // ---- the selection itself ----

  selectAll(): void {
    this.flushNudge();
    const s = this.h.state();
    if (!s.leads && !s.canWrite) return;
    const page = this.h.page(s.viewPageId);
    if (!page) return;
    const ids: string[] = [];
    for (const o of page.objects.values()) if (!o.props.locked && this.h.mayTouch(o.id, s.viewPageId)) ids.push(o.id);
    this.g.select(ids);
  }

  clearSelection(): void {
    this.flushNudge();
    this.g.select([]);
  }

  private selected(): { pageId: string; objects: BObject[] } | null {
    const s = this.h.state();
    const page = this.h.page(s.viewPageId);
    if (!page) return null;
    const objects = s.selection.map((id) => page.objects.get(id)).filter((o): o is BObject => !!o);
    return { pageId: s.viewPageId, objects };
  }

  deleteSelected(): void {
    this.flushNudge();
    const pageId = this.h.writablePage();
    const sel = this.selected();
    if (!pageId || !sel || sel.pageId !== pageId || sel.objects.length === 0) return;
    if (sel.objects.some((o) => o.props.locked)) this.h.notice('bLockedHint');
    const page = this.h.page(pageId)!;
    const entries: UndoEntry[] = [];
    for (const o of sel.objects) {
      if (o.props.locked || !this.h.mayTouch(o.id, pageId)) continue;
      deleteObject(page, o.id);
      const sent = this.h.send(ops.delete(pageId, o.id), () => {
        const p = this.h.page(pageId);
        if (p && !p.objects.has(o.id)) setObject(p, o);
        this.h.emitStatic();
        this.h.set({});
      });
      if (sent) entries.push({ kind: 'del', pageId, obj: o });
    }
    pushEntries(this.h, pageId, entries);
    this.h.set({ selection: [] });
    this.h.emitStatic();
    this.h.emitLive();
    this.h.thumbnail(pageId);
  }

  reorderSelection(where: 'front' | 'back'): void {
    this.flushNudge();
    const pageId = this.h.writablePage();
    if (!pageId) return;
    const page = this.h.page(pageId)!;
    const moving = this.g.movable().sort(byZ);
    if (moving.length === 0) return;
    const keys = where === 'front' ? keysAbove(page, moving.length, this.h.now()) : keysBelow(page, moving.length, this.h.now());
    const entries: UndoEntry[] = [];
    moving.forEach((o, i) => {
      const zKey = keys[i]!;
      setObject(page, { ...o, zKey });
      const sent = this.h.send(ops.reorder(pageId, o.id, zKey), () => {
        const p = this.h.page(pageId);
        const now = p?.objects.get(o.id);
        if (p && now) setObject(p, { ...now, zKey: o.zKey });
        this.h.emitStatic();
      });
      if (sent) entries.push({ kind: 'z', pageId, id: o.id, before: o.zKey, after: zKey });
    });
    pushEntries(this.h, pageId, entries);
    this.h.emitStatic();
    this.h.thumbnail(pageId);
    this.h.set({});
  }

  restyleSelection(patch: Restyle): boolean {
    this.flushNudge();
    const pageId = this.h.writablePage();
    if (!pageId) return false;
    const textOnly = patch.bold !== undefined || patch.italic !== undefined;
    const entries: UndoEntry[] = [];
    for (const o of this.g.movable()) {
      if (o.type === ObjectType.IMAGE || (textOnly && o.type !== ObjectType.TEXT)) continue;
      const after = restyled(o, patch);
      if (!after) continue;
      const entry = sendProps(this.h, pageId, o.id, o.props, after);
      if (entry) entries.push(entry);
    }
    pushEntries(this.h, pageId, entries);
    if (entries.length > 0) {
      this.h.emitStatic();
      this.h.thumbnail(pageId);
      this.h.set({});
    }
    return entries.length > 0;
  }

  /** Teacher on the shared board: pins every selected object, or unpins them when all are pinned. */
  toggleLockSelection(): void {
    this.flushNudge();
    const pageId = this.h.writablePage();
    if (!pageId || !this.h.viewer.isTeacher || this.h.kind !== 'board') return;
    const sel = this.selected();
    if (!sel || sel.objects.length === 0) return;
    const pin = !sel.objects.every((o) => o.props.locked);
    const entries: UndoEntry[] = [];
    for (const o of sel.objects) {
      if (!!o.props.locked === pin) continue;
      const entry = sendProps(this.h, pageId, o.id, o.props, { ...o.props, locked: pin });
      if (entry) entries.push(entry);
    }
    pushEntries(this.h, pageId, entries);
    if (pin && entries.length > 0) this.h.notice('bPinned');
    this.h.emitStatic();
    this.h.emitLive();
    this.h.set({});
  }
}

/** The props after a restyle, or null when nothing changes. */
export function restyled(o: BObject, patch: Restyle): BProps | null {
  const p = o.props;
  let out: BProps;
  if (o.type === ObjectType.TEXT) {
    out = { ...p };
    if (patch.color !== undefined) out.color = patch.color;
    if (patch.fontSize !== undefined) out.fontSize = patch.fontSize;
    if (patch.bold !== undefined) setFlag(out, 'bold', patch.bold);
    if (patch.italic !== undefined) setFlag(out, 'italic', patch.italic);
    if (p.runs) {
      out.runs = p.runs.map((r) => ({
        ...r,
        ...(patch.color !== undefined ? { color: patch.color } : {}),
        ...(patch.fontSize !== undefined ? { fontSize: patch.fontSize } : {}),
        ...(patch.bold !== undefined ? { bold: patch.bold } : {}),
        ...(patch.italic !== undefined ? { italic: patch.italic } : {}),
      }));
    }
    out = fitText(out);
  } else {
    out = { ...p };
    if (patch.color !== undefined) out.color = patch.color;
    if (patch.size !== undefined && o.type !== ObjectType.HIGHLIGHT && patch.size in SIZE_PX) out.size = SIZE_PX[patch.size as SizeName];
    if (patch.dashed !== undefined && isShapeType(o.type)) setFlag(out, 'dashed', patch.dashed);
  }
  return sameProps(out, p) ? null : out;
}

/** Equal props, a flag left out counting as false. */
function sameProps(a: BProps, b: BProps): boolean {
  const norm = (p: BProps) => JSON.stringify({ ...p, dashed: !!p.dashed, bold: !!p.bold, italic: !!p.italic });
  return norm(a) === norm(b);
}

// False is sent, not left out: the server keeps a field a SetProps leaves out.
function setFlag(p: BProps, key: 'bold' | 'italic' | 'dashed', on: boolean): void {
  p[key] = on;
}
