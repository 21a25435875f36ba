// What the assists tell the painter, and what they answer.

export type ShapeHint =
  /** The box became even: two corners, and the four corners when it lies tilted. */
  | { kind: 'square' | 'circle'; box: [number, number, number, number]; corners?: number[] }
  /** A guide line through (x, y) at deg, 0 ≤ deg < 180. */
  | { kind: 'axis'; x: number; y: number; deg: number }
  /** A right-angle mark at (x, y) with the unit directions of its two sides. */
  | { kind: 'right'; x: number; y: number; ux: number; uy: number; vx: number; vy: number }
  /** Two parallel segments. */
  | { kind: 'parallel'; a: [number, number, number, number]; b: [number, number, number, number] };

export interface AssistResult {
  x: number;
  y: number;
  hints: ShapeHint[];
  /** The point of another shape snapped to. */
  snapped: [number, number] | null;
}

export interface AssistOpts {
  anchors: readonly number[];
  /** Snap distance, board units. */
  tol: number;
  shift?: boolean;
  alt?: boolean;
}

export interface BoxOpts extends AssistOpts {
  /** An ellipse: the even hint is a circle. */
  round?: boolean;
  /** Square, circle, regular polygon: always even, Alt or not. */
  even?: boolean;
}

export function axisRad(deg: number): number {
  return (deg * Math.PI) / 180;
}
