// Boxes kept per object of a page so that a hit test looks closely only at
// the few objects near the point. A box holds every point `hits` can accept
// for its object (it mirrors the cases there); the tolerance widens it at
// the query. Boxes are made by the first hit test of a page and then follow
// the writes that applyToPage makes through setObject, deleteObject and
// clearObjects. They sit in flat arrays, one slot per object in the order
// of the page's objects, so that the scan reads nothing else. A page's
// objects count their writes (pageObjects): any other write, a restore
// putting saved copies back or an object replaced in place, shows as a
// count the boxes do not know, and they are made again. A grid of the
// boxes (BoxGrid), its cells in z order, follows every slot, so that a
// point or a rectangle is answered from the few slots near it rather than
// by reading them all.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { BoxGrid } from './box-grid';
import { bounds, frameAabb, rotatedFrame, type Rect } from './geometry';
import { currentMathMeasure, type MathMeasure } from './layout';
import { writesOf, type BObject, type PageState } from './types';
import { BOARD_H, BOARD_W } from './units';
import { HIGHLIGHT_PX } from './vocab';
import { byZ } from './zkey';

export interface HitBox {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  /** Near-line hits: the tolerance widens the box. */
  grows: boolean;
}

export interface KeptBoxes {
  /** Text boxes with formulas depend on the registered measure. */
  measure: MathMeasure | null;
  /** The objects described, and their write count then (-1: not counted). */
  objects: Map<string, BObject>;
  writes: number;
  /** Slots in use; an object taken off leaves a hole (null, an empty box) until the slots are packed. */
  n: number;
  holes: number;
  of: (BObject | null)[];
  slotOf: Map<string, number>;
  /** x0, y0, x1, y1 of each slot. */
  box: Float64Array;
  /** 1 where the tolerance widens the box, else 0: a factor, so that the scan does not branch on it. */
  grows: Float64Array;
  /** How each slot's exact test is made (FORM_*), and the numbers it reads, FORM_SPAN per slot. */
  form: Uint8Array;
  forms: Float64Array;
  /** The slots' boxes by place, each cell in z order; holes and empty boxes are not in it. */
  grid: BoxGrid;
}

// The exact test of a boxed shape made from kept numbers, with the very
// operations `hits` makes, rather than by laying the object out again at
// every press. FORM_RECT: x0, y0, x1, y1 of `inRect` on its bounds;
// FORM_FRAME: the centre of its turned frame, the cosine and sine of the
// turn and its half sides with the margin, as `inFrame` reads them.
// FORM_HITS: `hits` itself.
export const FORM_HITS = 0;
export const FORM_RECT = 1;
export const FORM_FRAME = 2;
export const FORM_SPAN = 6;

interface Form {
  kind: number;
  v: readonly number[];
}

const BY_HITS: Form = { kind: FORM_HITS, v: [] };

function formOf(o: BObject): Form {
  switch (o.type) {
    case ObjectType.RECT:
    case ObjectType.ELLIPSE:
    case ObjectType.IMAGE:
    case ObjectType.TEXT: {
      const f = rotatedFrame(o);
      if (!f) {
        const r = bounds(o);
        return { kind: FORM_RECT, v: [r.x, r.y, r.x + r.w, r.y + r.h] };
      }
      const tol = o.type === ObjectType.TEXT ? 2 : (o.props.size || 4) / 2 + 2;
      return { kind: FORM_FRAME, v: [f.cx, f.cy, Math.cos(f.rot), Math.sin(f.rot), f.w / 2 + tol, f.h / 2 + tol] };
    }
    default:
      return BY_HITS;
  }
}

function made(x0: number, y0: number, x1: number, y1: number, grows: boolean): HitBox {
  return { x0, y0, x1, y1, grows };
}

// No point is inside it, whatever the tolerance.
const EMPTY: HitBox = made(Infinity, Infinity, -Infinity, -Infinity, false);

// Non-finite values (NaN included) would make the box test refuse what the
// exact test may accept: such an object is always tested exactly.
const ALWAYS: HitBox = made(-Infinity, -Infinity, Infinity, Infinity, false);

// Rounding in the exact tests (rotations, distances) must never put a hit
// just outside its box.
function slackened(x0: number, y0: number, x1: number, y1: number, grows: boolean): HitBox {
  if (!Number.isFinite(x0) || !Number.isFinite(y0) || !Number.isFinite(x1) || !Number.isFinite(y1)) return ALWAYS;
  const s = (Math.abs(x0) + Math.abs(y0) + Math.abs(x1) + Math.abs(y1) + 1) * 1e-9;
  return made(x0 - s, y0 - s, x1 + s, y1 + s, grows);
}

/** The points' box grown by r (never shrunk: a polygon is hit inside its points too). */
function pointsBox(points: readonly number[], r: number): HitBox {
  const n = points.length - (points.length % 2);
  // No points, no hit.
  if (n === 0) return EMPTY;
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (let i = 0; i < n; i += 2) {
    const x = points[i]!;
    const y = points[i + 1]!;
    // NaN passes none of these and is caught by comparing with itself.
    if (x < x0) x0 = x;
    if (x > x1) x1 = x;
    if (y < y0) y0 = y;
    if (y > y1) y1 = y;
    if (x !== x || y !== y) return ALWAYS;
  }
  const d = r > 0 ? r : 0;
  return slackened(x0 - d, y0 - d, x1 + d, y1 + d, true);
}

const rectBox = (r: Rect): HitBox => slackened(r.x, r.y, r.x + r.w, r.y + r.h, false);

/** The box of every point that `hits` (o, x, y, 0) accepts; `grows` when a tolerance adds to it. */
export function hitBox(o: BObject): HitBox {
  const half = (o.props.size || 4) / 2;
  switch (o.type) {
    case ObjectType.STROKE:
    case ObjectType.LINE:
    case ObjectType.ARROW:
    case ObjectType.POLYGON:
      return pointsBox(o.props.points, half);
    case ObjectType.HIGHLIGHT:
      return pointsBox(o.props.points, HIGHLIGHT_PX / 2);
    case ObjectType.RECT:
    case ObjectType.ELLIPSE:
    case ObjectType.IMAGE:
    case ObjectType.TEXT: {
      const f = rotatedFrame(o);
      if (!f) return rectBox(bounds(o));
      const t = o.type === ObjectType.TEXT ? 2 : half + 2;
      return rectBox(frameAabb({ ...f, w: f.w + 2 * t, h: f.h + 2 * t }));
    }
    default:
      return EMPTY;
  }
}

// A box depends on the type and the props only: a reorder carries it over.
const sameShape = (a: BObject, b: BObject): boolean => a.props === b.props && a.type === b.type;

// The page and a margin where objects are dragged past its edges; boxes
// farther out are still found, from the grid's edge cells. Cells of 16
// units are about the size of a short word or a dot. Boxes are listed 8
// beyond their edges: a press with the usual tolerance (6) reads one cell
// per level.
const GRID_MARGIN = 400;
const GRID_CELL = 16;
const GRID_REACH = 8;

const GRID_AREA = { x: -GRID_MARGIN, y: -GRID_MARGIN, w: BOARD_W + 2 * GRID_MARGIN, h: BOARD_H + 2 * GRID_MARGIN, cell: GRID_CELL, reach: GRID_REACH };

function emptyKept(objects: Map<string, BObject>, measure: MathMeasure | null, room: number): KeptBoxes {
  const cap = Math.max(16, room);
  const k: KeptBoxes = {
    measure,
    objects,
    writes: writesOf(objects),
    n: 0,
    holes: 0,
    of: [],
    slotOf: new Map(),
    box: new Float64Array(cap * 4),
    grows: new Float64Array(cap),
    form: new Uint8Array(cap),
    forms: new Float64Array(cap * FORM_SPAN),
    // Slots in the grid always hold an object.
    grid: new BoxGrid(GRID_AREA, (a, b) => byZ(k.of[a]!, k.of[b]!) < 0),
  };
  return k;
}

function setForm(k: KeptBoxes, slot: number, f: Form): void {
  k.form[slot] = f.kind;
  k.forms.set(f.v, slot * FORM_SPAN);
}

/** The slot's box and form, not yet in the grid. */
function keepBox(k: KeptBoxes, slot: number, b: HitBox, f: Form): void {
  setForm(k, slot, f);
  const j = slot * 4;
  k.box[j] = b.x0;
  k.box[j + 1] = b.y0;
  k.box[j + 2] = b.x1;
  k.box[j + 3] = b.y1;
  k.grows[slot] = b.grows ? 1 : 0;
}

function setBox(k: KeptBoxes, slot: number, b: HitBox, f: Form = BY_HITS): void {
  keepBox(k, slot, b, f);
  k.grid.set(slot, b.x0, b.y0, b.x1, b.y1);
}

// Every slot into an empty grid, from the bottom of the z order up: each
// one lands on top of its cells, and no place is looked for. Slots mostly
// are in z order already, which the sort takes in one pass.
function gridAll(k: KeptBoxes): void {
  const { of } = k;
  const slots: number[] = [];
  for (let i = 0; i < k.n; i++) if (of[i]) slots.push(i);
  slots.sort((a, b) => byZ(of[a]!, of[b]!));
  for (const i of slots) gridSlot(k, i);
}

// Kept with a slot's box, wherever the box is written.
function gridSlot(k: KeptBoxes, slot: number): void {
  const j = slot * 4;
  k.grid.set(slot, k.box[j]!, k.box[j + 1]!, k.box[j + 2]!, k.box[j + 3]!);
}

/** A new slot at the end, where a Map puts a new key. */
function addSlot(k: KeptBoxes, o: BObject): number {
  if (k.n === k.grows.length) {
    const box = new Float64Array(k.box.length * 2);
    box.set(k.box);
    const grows = new Float64Array(k.grows.length * 2);
    grows.set(k.grows);
    const form = new Uint8Array(k.form.length * 2);
    form.set(k.form);
    const forms = new Float64Array(k.forms.length * 2);
    forms.set(k.forms);
    k.box = box;
    k.grows = grows;
    k.form = form;
    k.forms = forms;
  }
  const slot = k.n++;
  k.of[slot] = o;
  k.slotOf.set(o.id, slot);
  return slot;
}

/** Slots moved down over the holes, in their order. */
function pack(k: KeptBoxes): void {
  let j = 0;
  for (let i = 0; i < k.n; i++) {
    const o = k.of[i];
    if (!o) continue;
    if (i !== j) {
      k.of[j] = o;
      k.box.copyWithin(j * 4, i * 4, i * 4 + 4);
      k.grows[j] = k.grows[i]!;
      k.form[j] = k.form[i]!;
      k.forms.copyWithin(j * FORM_SPAN, i * FORM_SPAN, i * FORM_SPAN + FORM_SPAN);
      k.slotOf.set(o.id, j);
    }
    j++;
  }
  k.of.length = j;
  k.n = j;
  k.holes = 0;
  // Most slots moved: the grid is made again rather than followed.
  k.grid.clear();
  gridAll(k);
}

/** The boxes of the page's objects made afresh; boxes of unchanged objects are taken from old. */
function rebuilt(objects: Map<string, BObject>, measure: MathMeasure | null, old: KeptBoxes | undefined): KeptBoxes {
  const k = emptyKept(objects, measure, objects.size);
  const reuse = old !== undefined && old.measure === measure ? old : undefined;
  for (const o of objects.values()) {
    const slot = addSlot(k, o);
    const s = reuse?.slotOf.get(o.id);
    const was = s === undefined ? null : reuse!.of[s];
    if (was && sameShape(was, o)) {
      const from = reuse!.box;
      const i = s! * 4;
      const j = slot * 4;
      k.box[j] = from[i]!;
      k.box[j + 1] = from[i + 1]!;
      k.box[j + 2] = from[i + 2]!;
      k.box[j + 3] = from[i + 3]!;
      k.grows[slot] = reuse!.grows[s!]!;
      k.form[slot] = reuse!.form[s!]!;
      k.forms.set(reuse!.forms.subarray(s! * FORM_SPAN, s! * FORM_SPAN + FORM_SPAN), slot * FORM_SPAN);
    } else {
      keepBox(k, slot, hitBox(o), formOf(o));
    }
  }
  gridAll(k);
  return k;
}

// Maps not from pageObjects do not count their writes: the slots are
// compared with the objects one by one instead.
function sameObjects(k: KeptBoxes, objects: Map<string, BObject>): boolean {
  if (objects.size !== k.n - k.holes) return false;
  let i = 0;
  for (const o of objects.values()) {
    while (i < k.n && k.of[i] === null) i++;
    if (k.of[i++] !== o) return false;
  }
  return true;
}

/** The page's boxes, made again when they no longer describe its objects or the formula measure changed. */
export function keptBoxes(page: PageState): KeptBoxes {
  const measure = currentMathMeasure();
  const objects = page.objects;
  const k = page.boxes;
  if (k && k.objects === objects && k.measure === measure) {
    const writes = writesOf(objects);
    if (writes === k.writes && (writes >= 0 || sameObjects(k, objects))) return k;
  }
  return (page.boxes = rebuilt(objects, measure, k));
}

// The boxes when they describe the page's objects as they are now, so that
// a write can be followed; null when they are already behind.
function following(page: PageState): KeptBoxes | null {
  const k = page.boxes;
  return k && k.objects === page.objects && k.writes === writesOf(page.objects) ? k : null;
}

/** page.objects.set, the page's boxes following. */
export function setObject(page: PageState, o: BObject): void {
  const k = following(page);
  page.objects.set(o.id, o);
  if (!k) return;
  const slot = k.slotOf.get(o.id);
  if (slot === undefined) {
    setBox(k, addSlot(k, o), hitBox(o), formOf(o));
  } else {
    const was = k.of[slot]!;
    k.of[slot] = o;
    if (!sameShape(was, o)) setBox(k, slot, hitBox(o), formOf(o));
    if (was.zKey !== o.zKey) k.grid.reorder(slot);
  }
  k.writes = writesOf(page.objects);
}

/** page.objects.delete, the page's boxes following. */
export function deleteObject(page: PageState, id: string): void {
  const k = following(page);
  page.objects.delete(id);
  if (!k) return;
  const slot = k.slotOf.get(id);
  if (slot !== undefined) {
    setBox(k, slot, EMPTY);
    k.of[slot] = null;
    k.slotOf.delete(id);
    // Packed once holes are half the slots: the scan stays short, the cost spread over the deletes.
    if (++k.holes * 2 > k.n && k.holes >= 16) pack(k);
  }
  k.writes = writesOf(page.objects);
}

/** page.objects.clear, the page's boxes following. */
export function clearObjects(page: PageState): void {
  const k = following(page);
  page.objects.clear();
  if (!k) return;
  k.n = 0;
  k.holes = 0;
  k.of.length = 0;
  k.slotOf.clear();
  k.grid.clear();
  k.writes = writesOf(page.objects);
}

/**
 * Writes to out the slots whose box may meet the rectangle: every one that
 * does, and perhaps a few more, so that the caller's own box test decides
 * exactly as over all slots; returns how many, in no particular order. A
 * bound that is not a finite number gives every slot in use.
 */
export function slotsNear(k: KeptBoxes, x0: number, y0: number, x1: number, y1: number, out: number[]): number {
  if (!(Number.isFinite(x0) && Number.isFinite(y0) && Number.isFinite(x1) && Number.isFinite(y1))) {
    let m = 0;
    for (let i = 0; i < k.n; i++) if (k.of[i]) out[m++] = i;
    return m;
  }
  // Grown a little, so that rounding in the caller's test (box - reach
  // against the point) never takes a box the grid's test left out.
  const s = (Math.abs(x0) + Math.abs(y0) + Math.abs(x1) + Math.abs(y1) + 1) * 1e-9;
  return k.grid.search(x0 - s, y0 - s, x1 + s, y1 + s, out);
}

// Up to this many objects, reading every box costs less than the grid's cells.
const SCAN_MAX = 64;

/**
 * The slot of the highest object in z order whose box may meet the
 * rectangle and that passes `test`, or -1. `test` makes the exact decision
 * (its own box test first); it is asked only about slots above the best so
 * far. A bound that is not a finite number asks about every slot.
 */
export function topSlot(k: KeptBoxes, x0: number, y0: number, x1: number, y1: number, test: (slot: number) => boolean): number {
  // Grown a little, so that rounding in the caller's test (box - reach
  // against the point) never takes a box the grid's test left out. An
  // infinite or NaN bound makes the rectangle rule nothing out.
  const s = (Math.abs(x0) + Math.abs(y0) + Math.abs(x1) + Math.abs(y1) + 1) * 1e-9;
  const qx0 = x0 - s;
  const qy0 = y0 - s;
  const qx1 = x1 + s;
  const qy1 = y1 + s;
  const finite = s < Infinity;
  // The grid rules out a rectangle beyond every box itself.
  if (finite && k.n - k.holes > SCAN_MAX) return k.grid.top(qx0, qy0, qx1, qy1, test);
  // Beyond every box: nothing to ask about.
  if (finite && !k.grid.mayMeet(qx0, qy0, qx1, qy1)) return -1;
  return scanTop(k, qx0, qy0, qx1, qy1, test);
}

// topSlot reading every slot, apart so that topSlot stays small enough to
// be taken into its callers (a call boxes the numbers it is given).
function scanTop(k: KeptBoxes, qx0: number, qy0: number, qx1: number, qy1: number, test: (slot: number) => boolean): number {
  const { box, of } = k;
  let best = -1;
  for (let i = k.n - 1, j = i * 4; i >= 0; i--, j -= 4) {
    if (box[j]! > qx1 || qx0 > box[j + 2]! || box[j + 1]! > qy1 || qy0 > box[j + 3]!) continue;
    const o = of[i];
    if (!o || (best >= 0 && byZ(o, of[best]!) <= 0)) continue;
    if (test(i)) best = i;
  }
  return best;
}
