// The shape tool: one drag from the press to the release, pulled into tidy
// forms by the drawing assists. Nothing goes out while it is dragged; the
// release adds the shape and selects it.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { polygonOf, rectOf } from '../model/geometry';
import type { BObject, BProps, PageState } from '../model/types';
import { EVEN_SHAPES, POLYGONS, SHAPE_TYPE, SIZE_PX, type PolygonKind, type ShapeKind } from '../model/vocab';
import { nextZKey } from '../model/zkey';
import { anchorPoints, nearestAnchor } from '../shapeassist/anchors';
import { assistBox, assistLine, insetPoint, insetShapeEnd } from '../shapeassist/assist';
import { MIN_SHAPE_SPAN, SNAP_POINT_PX } from '../shapeassist/constants';
import type { Mods } from '../input/engine-port';
import type { LiveStroke } from './own-stroke';
import type { DrawingHandle } from './seams';
import type { ShapeGuide } from './shape-guide';
import type { EngineState, Viewer } from './types';

export interface ShapeDrawHost {
  readonly viewer: Viewer;
  state(): EngineState;
  writablePage(): string | null;
  page(pageId: string): PageState | null;
  unitsPerPx(): number;
  now(): number;
  newId(): string;
  lastSeq(): number;
  queueFull(): boolean;
  notice(key: 'bFull'): void;
  addObject(pageId: string, obj: BObject, o: { baseSeq: number }): string;
  /** The select tool with this object selected. */
  selectNew(id: string): void;
  setDrawing(h: DrawingHandle | null): void;
  emitLive(): void;
}

interface Live {
  id: string;
  pageId: string;
  baseSeq: number;
  kind: ShapeKind;
  sides: number;
  color: string;
  size: number;
  dashed: boolean;
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  anchors: number[];
  rev: number;
}

const isPolygon = (k: ShapeKind): k is PolygonKind => (POLYGONS as readonly string[]).includes(k);
const isLine = (k: ShapeKind) => k === 'line' || k === 'arrow';

/** The props of a shape of this kind between two points. */
export function shapeProps(kind: ShapeKind, x0: number, y0: number, x1: number, y1: number, sides: number, style: Pick<BProps, 'color' | 'size' | 'dashed'>): BProps {
  const base: BProps = { points: [], color: style.color, size: style.size, ...(style.dashed ? { dashed: true } : {}) };
  if (isLine(kind)) return { ...base, points: [x0, y0, x1, y1] };
  const r = rectOf(x0, y0, x1, y1);
  if (isPolygon(kind)) return { ...base, points: polygonOf(kind, r, sides) };
  return { ...base, box: r };
}

export class ShapeDraw {
  private live: Live | null = null;
  private guide: ShapeGuide | null = null;
  private cache: { rev: number; stroke: LiveStroke } | null = null;

  constructor(private readonly h: ShapeDrawHost) {}

  get active(): boolean {
    return this.live !== null;
  }

  private tol(): number {
    return SNAP_POINT_PX * this.h.unitsPerPx();
  }

  begin(x: number, y: number, pressure = 1): boolean {
    const pageId = this.h.writablePage();
    if (!pageId) return false;
    if (this.live) this.end();
    if (this.h.queueFull()) {
      this.h.notice('bFull');
      return false;
    }
    const s = this.h.state();
    const size = Math.max(1, Math.round(SIZE_PX[s.size] * pressure));
    // Collected once: the page does not change under the pointer often enough to look again.
    const anchors = anchorPoints(this.h.page(pageId));
    const snap = nearestAnchor(anchors, x, y, this.tol());
    const [sx, sy] = insetPoint(snap ? snap[0] : x, snap ? snap[1] : y, size / 2);
    this.live = {
      id: this.h.newId(),
      pageId,
      baseSeq: this.h.lastSeq(),
      kind: s.shape,
      sides: s.sides,
      color: s.color,
      size,
      dashed: s.dashed,
      x0: sx,
      y0: sy,
      x1: sx,
      y1: sy,
      anchors,
      rev: 0,
    };
    this.guide = snap ? { hints: [], snapped: snap, at: [sx, sy], size: null } : null;
    this.h.setDrawing({ pageId, kind: 'stroke', end: (commit) => (commit ? this.end() : this.abort()) });
    this.h.emitLive();
    return true;
  }

  move(x: number, y: number, mods: Mods = {}): void {
    const l = this.live;
    if (!l) return;
    const o = { anchors: l.anchors, tol: this.tol(), shift: !!mods.shift, alt: !!mods.alt };
    const hw = l.size / 2;
    let r;
    let end: [number, number];
    if (isLine(l.kind)) {
      r = assistLine(l.x0, l.y0, x, y, o);
      end = insetPoint(r.x, r.y, hw);
    } else {
      const even = EVEN_SHAPES.has(l.kind);
      r = assistBox(l.x0, l.y0, x, y, { ...o, round: l.kind === 'ellipse' || l.kind === 'circle', even });
      end = insetShapeEnd(l.x0, l.y0, r.x, r.y, hw, even);
    }
    [l.x1, l.y1] = end;
    l.rev++;
    const dx = l.x1 - l.x0;
    const dy = l.y1 - l.y0;
    // An even box shortened at the page edge: its guide shows the box drawn.
    const hints = r.hints.map((hint) => (hint.kind === 'square' || hint.kind === 'circle' ? { ...hint, box: [l.x0, l.y0, l.x1, l.y1] as [number, number, number, number] } : hint));
    this.guide = {
      hints,
      snapped: r.snapped,
      at: end,
      size: isLine(l.kind)
        ? { kind: 'line', len: Math.hypot(dx, dy), deg: (Math.atan2(dy, dx) * 180) / Math.PI }
        : { kind: 'box', w: Math.abs(dx), h: Math.abs(dy) },
    };
    this.h.emitLive();
  }

  /** Release: the shape is added unless it is shorter than the shortest shape; then it is selected. */
  end(): void {
    const l = this.live;
    if (!l) return;
    this.clear();
    if (Math.hypot(l.x1 - l.x0, l.y1 - l.y0) >= MIN_SHAPE_SPAN && this.h.page(l.pageId)) {
      const obj: BObject = {
        id: l.id,
        type: SHAPE_TYPE[l.kind],
        groupId: '',
        zKey: nextZKey(this.h.page(l.pageId), this.h.now()),
        props: shapeProps(l.kind, l.x0, l.y0, l.x1, l.y1, l.sides, l),
      };
      if (this.h.addObject(l.pageId, obj, { baseSeq: l.baseSeq })) this.h.selectNew(obj.id);
    }
    this.h.emitLive();
  }

  /** A second finger, a page change, lost permission: dropped, nothing sent. */
  abort(): void {
    if (!this.live) return;
    this.clear();
    this.h.emitLive();
  }

  private clear(): void {
    this.live = null;
    this.guide = null;
    this.cache = null;
    this.h.setDrawing(null);
  }

  shapeGuide(): ShapeGuide | null {
    return this.guide;
  }

  /** The shape being drawn, as the live layer draws it. */
  ownShape(): LiveStroke | null {
    const l = this.live;
    if (!l) return null;
    if (this.cache?.rev === l.rev) return this.cache.stroke;
    const stroke: LiveStroke = {
      id: l.id,
      uid: this.h.viewer.id,
      type: SHAPE_TYPE[l.kind] ?? ObjectType.RECT,
      props: shapeProps(l.kind, l.x0, l.y0, l.x1, l.y1, l.sides, l),
      at: this.h.now(),
      end: false,
    };
    this.cache = { rev: l.rev, stroke };
    return stroke;
  }
}
