// Pure geometry of board objects: polygon vertices of the shape kinds, the
// rotated frame and the bounding box of every object. In board units.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { currentMathMeasure, textHeight, textLines, textWidth, type MathMeasure } from './layout';
import type { BBox, BObject, BProps } from './types';
import { clampSides, HIGHLIGHT_PX, type PolygonKind } from './vocab';

export type Rect = BBox;

/** A turned box: centre and size in units, `rot` in radians. */
export interface Frame {
  cx: number;
  cy: number;
  w: number;
  h: number;
  rot: number;
}

/** What the geometry needs of an object; drafts being drawn have no id yet. */
export type Shape = Pick<BObject, 'type' | 'props'>;

/** The normalised rectangle of two corners. */
export function rectOf(x0: number, y0: number, x1: number, y1: number): Rect {
  return { x: Math.min(x0, x1), y: Math.min(y0, y1), w: Math.abs(x1 - x0), h: Math.abs(y1 - y0) };
}

export function cdegToRad(c: number): number {
  return (c * Math.PI) / 18000;
}

/** Types that keep their turn in `rotation`; the others turn by moving their points. */
export function hasRotation(type: ObjectType): boolean {
  return type === ObjectType.IMAGE || type === ObjectType.RECT || type === ObjectType.ELLIPSE || type === ObjectType.TEXT;
}

/** Types with a solid or dashed outline. */
export function isShapeType(type: ObjectType): boolean {
  return (
    type === ObjectType.LINE ||
    type === ObjectType.ARROW ||
    type === ObjectType.RECT ||
    type === ObjectType.ELLIPSE ||
    type === ObjectType.POLYGON
  );
}

// Polygons. The drawing client sends the resulting points and receivers
// only read them, but every client draws a kind from the same formulas.

export type UnitPolygonKind = Exclude<PolygonKind, 'regular_polygon'>;
type UV = readonly [number, number];

function unitStar(): UV[] {
  const inner = Math.sin(Math.PI / 10) / Math.sin((3 * Math.PI) / 10);
  const raw: [number, number][] = [];
  for (let i = 0; i < 10; i++) {
    const a = ((-90 + 36 * i) * Math.PI) / 180;
    const r = i % 2 === 0 ? 1 : inner;
    raw.push([r * Math.cos(a), r * Math.sin(a)]);
  }
  const xs = raw.map((p) => p[0]);
  const ys = raw.map((p) => p[1]);
  const x0 = Math.min(...xs);
  const y0 = Math.min(...ys);
  const sx = Math.max(...xs) - x0;
  const sy = Math.max(...ys) - y0;
  return raw.map(([x, y]) => [(x - x0) / sx, (y - y0) / sy] as const);
}

/** Vertices (u, v) of the fixed kinds in the unit frame, v downwards. */
export const POLYGON_UNIT: Readonly<Record<UnitPolygonKind, readonly UV[]>> = {
  triangle: [[0.5, 0], [1, 1], [0, 1]],
  right_triangle: [[0, 0], [1, 1], [0, 1]],
  square: [[0, 0], [1, 0], [1, 1], [0, 1]],
  parallelogram: [[0.25, 0], [1, 0], [0.75, 1], [0, 1]],
  diamond: [[0.5, 0], [1, 0.5], [0.5, 1], [0, 0.5]],
  trapezoid: [[0.25, 0], [0.75, 0], [1, 1], [0, 1]],
  star: unitStar(),
};

/**
 * A true regular polygon in the largest circle of r, first vertex at the
 * top, so that a dragged one stays recognisably regular. Flat points.
 */
export function regularPolygonOf(r: Rect, sides: number): number[] {
  const n = clampSides(sides);
  const radius = Math.min(Math.abs(r.w), Math.abs(r.h)) / 2;
  const cx = r.x + r.w / 2;
  const cy = r.y + r.h / 2;
  const out: number[] = [];
  for (let i = 0; i < n; i++) {
    const a = ((-90 + i * (360 / n)) * Math.PI) / 180;
    out.push(cx + radius * Math.cos(a), cy + radius * Math.sin(a));
  }
  return out;
}

/** The points of a polygon kind drawn in r. */
export function polygonOf(kind: PolygonKind, r: Rect, sides = 6): number[] {
  if (kind === 'regular_polygon') return regularPolygonOf(r, sides);
  const unit = POLYGON_UNIT[kind] ?? [];
  const out: number[] = [];
  for (const [u, v] of unit) out.push(r.x + u * r.w, r.y + v * r.h);
  return out;
}

// Frames and boxes.

/** Margin of the text box around the laid-out lines. */
const TEXT_MARGIN = 2;

/** Half the drawn stroke plus 2: the margin of bounds. */
function padOf(o: Shape): number {
  return (o.type === ObjectType.HIGHLIGHT ? HIGHLIGHT_PX : o.props.size || 4) / 2 + 2;
}

const grown = (r: Rect, d: number): Rect => ({ x: r.x - d, y: r.y - d, w: r.w + 2 * d, h: r.h + 2 * d });

// A box drawn from its other corner (negative size) is the same rectangle.
function normBox(b: BBox): Rect {
  return b.w >= 0 && b.h >= 0 ? { x: b.x, y: b.y, w: b.w, h: b.h } : rectOf(b.x, b.y, b.x + b.w, b.y + b.h);
}

function anchorOf(p: BProps): [number, number] {
  return p.points.length >= 2 ? [p.points[0]!, p.points[1]!] : [0, 0];
}

interface Laid {
  text: string | undefined;
  fontSize: number | undefined;
  runs: BProps['runs'];
  measure: MathMeasure | null;
  w: number;
  h: number;
}

// Hit tests and bounds ask for the same text boxes on every pointer move.
// Props are values (a change makes new props), so each is laid out once.
// The entry also compares the text, the size, the runs array and the
// measure, so that a draft whose props object is reused with a new text,
// or a newly registered measure, is laid out again.
const laidOut = new WeakMap<BProps, Laid>();

function textSize(p: BProps, measure: MathMeasure | null): Laid {
  const hit = laidOut.get(p);
  if (hit && hit.text === p.text && hit.fontSize === p.fontSize && hit.runs === p.runs && hit.measure === measure) return hit;
  const { lines } = textLines(p, measure);
  const laid: Laid = { text: p.text, fontSize: p.fontSize, runs: p.runs, measure, w: textWidth(lines), h: textHeight(lines) };
  laidOut.set(p, laid);
  return laid;
}

/** The unturned box of a text: its lines from the anchor, 2 units of margin. */
export function textBox(p: BProps, measure: MathMeasure | null = currentMathMeasure()): Rect {
  const [ax, ay] = anchorOf(p);
  const { w, h } = textSize(p, measure);
  return { x: ax - TEXT_MARGIN, y: ay - TEXT_MARGIN, w: w + 2 * TEXT_MARGIN, h: h + 2 * TEXT_MARGIN };
}

/**
 * The turned frame of an object, or null: for types without rotation, for
 * a zero turn unless `always`, and for a boxed type without its box. Text
 * turns about its anchor, the others about the centre of their box.
 */
export function rotatedFrame(o: Shape, always = false): Frame | null {
  if (!hasRotation(o.type)) return null;
  const c = o.props.rotation ?? 0;
  if (c === 0 && !always) return null;
  const rot = cdegToRad(c);
  if (o.type === ObjectType.TEXT) {
    const b = textBox(o.props);
    const [ax, ay] = anchorOf(o.props);
    const dx = b.x + b.w / 2 - ax;
    const dy = b.y + b.h / 2 - ay;
    const cos = Math.cos(rot);
    const sin = Math.sin(rot);
    return { cx: ax + (dx * cos - dy * sin), cy: ay + (dx * sin + dy * cos), w: b.w, h: b.h, rot };
  }
  if (!o.props.box) return null;
  const b = normBox(o.props.box);
  return { cx: b.x + b.w / 2, cy: b.y + b.h / 2, w: b.w, h: b.h, rot };
}

/** Corners top-left, top-right, bottom-right, bottom-left of the unturned box, turned. */
export function frameCorners(f: Frame): [number, number][] {
  const cos = Math.cos(f.rot);
  const sin = Math.sin(f.rot);
  const hw = f.w / 2;
  const hh = f.h / 2;
  const corner = (dx: number, dy: number): [number, number] => [f.cx + (dx * cos - dy * sin), f.cy + (dx * sin + dy * cos)];
  return [corner(-hw, -hh), corner(hw, -hh), corner(hw, hh), corner(-hw, hh)];
}

export function frameAabb(f: Frame): Rect {
  const cs = frameCorners(f);
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const [x, y] of cs) {
    if (x < x0) x0 = x;
    if (x > x1) x1 = x;
    if (y < y0) y0 = y;
    if (y > y1) y1 = y;
  }
  return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
}

/** (x, y) in the frame's own axes, relative to its centre. */
export function toFrame(f: Frame, x: number, y: number): [number, number] {
  const cos = Math.cos(f.rot);
  const sin = Math.sin(f.rot);
  const dx = x - f.cx;
  const dy = y - f.cy;
  return [dx * cos + dy * sin, -dx * sin + dy * cos];
}

export function inFrame(f: Frame, x: number, y: number, tol = 0): boolean {
  const [u, v] = toFrame(f, x, y);
  return Math.abs(u) <= f.w / 2 + tol && Math.abs(v) <= f.h / 2 + tol;
}

/** Axis-aligned box of the points, or null with none. */
function pointsBox(points: readonly number[]): Rect | null {
  const n = points.length - (points.length % 2);
  if (n === 0) return null;
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (let i = 0; i < n; i += 2) {
    const x = points[i]!;
    const y = points[i + 1]!;
    if (x < x0) x0 = x;
    if (x > x1) x1 = x;
    if (y < y0) y0 = y;
    if (y > y1) y1 = y;
  }
  return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
}

/** Axis-aligned box of an object with half its stroke plus 2 of margin (text: its text box). */
export function bounds(o: Shape): Rect {
  const pad = padOf(o);
  const frame = rotatedFrame(o);
  if (frame) {
    const r = frameAabb(frame);
    return o.type === ObjectType.TEXT ? r : grown(r, pad);
  }
  if (o.props.box) return grown(normBox(o.props.box), pad);
  const pts = pointsBox(o.props.points);
  if (!pts) return { x: 0, y: 0, w: 0, h: 0 };
  if (o.type === ObjectType.TEXT) return textBox(o.props);
  return grown(pts, pad);
}

/** Touching edges count as overlap. */
export function overlap(a: Rect, b: Rect): boolean {
  return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

/** The point lies in r, edges included. */
export function inRect(r: Rect, x: number, y: number): boolean {
  return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}
