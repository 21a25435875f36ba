// Inks, sizes, tools, shape kinds and the limits the server enforces.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { roundHalfUp } from './units';

/** Ink names: design-system tokens, never colour codes (chalk pages redraw them). */
export const INKS = ['black', 'blue', 'red', 'green', 'orange', 'purple', 'pink', 'gray'] as const;
export type Ink = (typeof INKS)[number];

/** Highlighter only; the server refuses it on pens, shapes and text. */
export const HIGHLIGHT_INK = 'yellow';
export const HIGHLIGHT_PALETTE: readonly string[] = [HIGHLIGHT_INK, ...INKS];

export const SIZES = ['thin', 'medium', 'thick'] as const;
export type SizeName = (typeof SIZES)[number];
export const SIZE_PX: Readonly<Record<SizeName, number>> = { thin: 2, medium: 4, thick: 8 };

/** Highlighter strokes ignore `size`. */
export const HIGHLIGHT_PX = 18;
export const HIGHLIGHT_ALPHA = 0.35;

/** Dash and gap of a dashed outline, as multiples of the stroke size. */
export const DASH_ON = 3;
export const DASH_OFF = 2;

export const FONT_PX: Readonly<Record<SizeName, number>> = { thin: 22, medium: 30, thick: 40 };
export const DEFAULT_FONT_PX = 30;
export const TEXT_SIZES = [22, 30, 40, 56, 72] as const;

/** The member of TEXT_SIZES closest to px; a tie goes to the smaller size. */
export function nearestTextSize(px?: number | null): number {
  if (px == null || !Number.isFinite(px)) return DEFAULT_FONT_PX;
  let best: number = TEXT_SIZES[0];
  for (const s of TEXT_SIZES) {
    // Strictly closer only: ascending order makes ties keep the smaller.
    if (Math.abs(s - px) < Math.abs(best - px)) best = s;
  }
  return best;
}

// Text lengths are counted in Unicode code points of the string as typed
// (no normalisation): an emoji or a character outside the BMP is one, as a
// student sees it. The test server counts the same way.
/** Characters of text in one text box. */
export const TEXT_MAX = 2000;
/** Characters of text form in a box with formulas. */
export const MATH_TEXT_MAX = 2000;
/** UTF-8 bytes of LaTeX in one formula run. */
export const MATH_RUN_MAX_BYTES = 4096;
/** Serialised ObjectProps of a text box; leaves room in the 16 KB op. */
export const TEXT_OP_BYTES = 15 * 1024;
export const OP_MAX_BYTES = 16 * 1024;
/** Points in one piece of a long stroke. */
export const STROKE_PIECE_POINTS = 600;
export const PAGE_MAX = 50;
export const SCREEN_PAGE_MAX = 200;

/** Length in code points, the unit of TEXT_MAX and MATH_TEXT_MAX. */
export function textLength(s: string): number {
  let n = s.length;
  for (let i = 0; i < s.length - 1; i++) {
    const c = s.charCodeAt(i);
    if (c >= 0xd800 && c <= 0xdbff) {
      const d = s.charCodeAt(i + 1);
      if (d >= 0xdc00 && d <= 0xdfff) {
        n--;
        i++;
      }
    }
  }
  return n;
}

const utf8 = new TextEncoder();

/** UTF-8 length, the unit of MATH_RUN_MAX_BYTES. */
export function utf8Length(s: string): number {
  return utf8.encode(s).length;
}

export const TOOLS = [
  'select',
  'hand',
  'pen',
  'highlight',
  'eraser',
  'text',
  'math',
  'image',
  'shape',
  'laser',
] as const;
export type Tool = (typeof TOOLS)[number];

export const POLYGONS = [
  'triangle',
  'right_triangle',
  'square',
  'parallelogram',
  'diamond',
  'trapezoid',
  'regular_polygon',
  'star',
] as const;
export type PolygonKind = (typeof POLYGONS)[number];
export type ShapeKind = 'line' | 'arrow' | 'rect' | 'ellipse' | 'circle' | PolygonKind;

export const SHAPE_TYPE: Readonly<Record<ShapeKind, ObjectType>> = {
  line: ObjectType.LINE,
  arrow: ObjectType.ARROW,
  rect: ObjectType.RECT,
  ellipse: ObjectType.ELLIPSE,
  circle: ObjectType.ELLIPSE,
  triangle: ObjectType.POLYGON,
  right_triangle: ObjectType.POLYGON,
  square: ObjectType.POLYGON,
  parallelogram: ObjectType.POLYGON,
  diamond: ObjectType.POLYGON,
  trapezoid: ObjectType.POLYGON,
  regular_polygon: ObjectType.POLYGON,
  star: ObjectType.POLYGON,
};

/** Shapes always drawn in a square frame. */
export const EVEN_SHAPES: ReadonlySet<ShapeKind> = new Set<ShapeKind>(['square', 'circle', 'regular_polygon']);

export const SIDES_MIN = 5;
export const SIDES_MAX = 12;
export const SIDES_DEFAULT = 6;

/** Sides of a regular polygon: rounded and clamped; anything but a finite number gives 6. */
export function clampSides(v: unknown): number {
  if (typeof v !== 'number' || !Number.isFinite(v)) return SIDES_DEFAULT;
  return Math.min(SIDES_MAX, Math.max(SIDES_MIN, roundHalfUp(v)));
}
