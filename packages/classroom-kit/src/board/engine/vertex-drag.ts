// Dragging one vertex of the selected shape with the select tool. The
// shape is previewed on the live layer while dragged and changed with one
// SetProps at the release, built from the object as it is then.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import type { BObject, BProps, PageState } from '../model/types';
import { anchorPoints } from '../shapeassist/anchors';
import { SNAP_POINT_PX } from '../shapeassist/constants';
import { editVertex } from '../shapesnap/edit';
import { nearestVertex, sameGeometry, vertexHandlesOf } from '../vertexedit/vertices';
import type { Mods } from '../input/engine-port';
import type { DrawingHandle } from './seams';
import type { ShapeGuide } from './shape-guide';
import type { EngineState } from './types';

export interface VertexDragHost {
  state(): EngineState;
  writablePage(): string | null;
  page(pageId: string): PageState | null;
  /** The viewer may move this object (a student: their own, and not locked). */
  movable(pageId: string, obj: BObject): boolean;
  unitsPerPx(): number;
  /** Applies, sends and records for undo a props change of one object. */
  setProps(pageId: string, id: string, before: BProps, after: BProps): void;
  setDrawing(h: DrawingHandle | null): void;
  emitStatic(): void;
  emitLive(): void;
}

interface Drag {
  pageId: string;
  before: BObject;
  index: number;
  preview: BObject;
  anchors: number[];
  guide: ShapeGuide | null;
}

export class VertexDrag {
  private drag: Drag | null = null;

  constructor(private readonly h: VertexDragHost) {}

  get dragging(): boolean {
    return this.drag !== null;
  }

  /**
   * The one selected object that can be vertex-edited, or null. Painting
   * asks without `write` (asking for the writable page tells a locked page
   * once, which belongs to a press).
   */
  private editable(write = false): { pageId: string; obj: BObject } | null {
    const s = this.h.state();
    if (s.selection.length !== 1) return null;
    const pageId = write ? this.h.writablePage() : s.viewPageId;
    const obj = pageId ? this.h.page(pageId)?.objects.get(s.selection[0]!) : undefined;
    if (!pageId || !obj || !this.h.movable(pageId, obj)) return null;
    return { pageId, obj };
  }

  /** A press with the select tool: starts a drag when it lies on a vertex of the selected shape. */
  press(x: number, y: number, tol: number): boolean {
    const e = this.editable(true);
    const handles = e ? vertexHandlesOf(e.obj) : null;
    if (!e || !handles) return false;
    const index = nearestVertex(handles, x, y, tol);
    if (index < 0) return false;
    this.drag = { pageId: e.pageId, before: e.obj, index, preview: e.obj, anchors: anchorPoints(this.h.page(e.pageId), e.obj.id), guide: null };
    this.h.setDrawing({ pageId: e.pageId, kind: 'drag', end: (commit) => (commit ? this.release() : this.cancel()) });
    this.h.emitStatic();
    this.h.emitLive();
    return true;
  }

  move(x: number, y: number, mods: Mods = {}): void {
    const d = this.drag;
    if (!d) return;
    const r = editVertex(d.before, d.index, x, y, { tol: SNAP_POINT_PX * this.h.unitsPerPx(), anchors: d.anchors, shift: mods.shift, alt: mods.alt });
    d.preview = { ...d.before, props: r.props };
    d.guide = { hints: r.hints, snapped: r.snapped, at: r.at, size: null };
    this.h.emitLive();
  }

  /** Sends the change when the object is still there, still writable and its geometry changed. */
  release(): void {
    const d = this.drag;
    if (!d) return;
    this.end();
    const now = this.h.page(d.pageId)?.objects.get(d.before.id);
    if (now && this.h.writablePage() === d.pageId && !sameGeometry(d.before.props, d.preview.props)) {
      const boxed = now.type === ObjectType.RECT || now.type === ObjectType.ELLIPSE;
      const after: BProps = boxed ? { ...now.props, box: d.preview.props.box } : { ...now.props, points: d.preview.props.points };
      this.h.setProps(d.pageId, now.id, now.props, after);
    }
    this.h.emitStatic();
    this.h.emitLive();
  }

  /** Lost capture, a page change, lost permission: nothing is sent. */
  cancel(): void {
    if (!this.drag) return;
    this.end();
    this.h.emitStatic();
    this.h.emitLive();
  }

  private end(): void {
    this.drag = null;
    this.h.setDrawing(null);
  }

  /** Draggable vertices of the selected shape (the preview's while dragging). */
  handles(): number[] | null {
    if (this.drag) return vertexHandlesOf(this.drag.preview);
    const e = this.editable();
    return e ? vertexHandlesOf(e.obj) : null;
  }

  /** The round dots the painter shows: lines, arrows and polygons only. */
  dots(): number[] | null {
    const obj = this.drag?.preview ?? this.editable()?.obj;
    if (!obj || obj.type === ObjectType.RECT || obj.type === ObjectType.ELLIPSE) return null;
    return vertexHandlesOf(obj);
  }

  preview(): BObject | null {
    return this.drag?.preview ?? null;
  }

  guide(): ShapeGuide | null {
    return this.drag?.guide ?? null;
  }

  /** The object the static layer leaves out while its preview is on the live layer. */
  draggedId(): string | null {
    return this.drag?.before.id ?? null;
  }
}
