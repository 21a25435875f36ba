// What the painter reads of a shape being drawn or a vertex being dragged.

import type { ShapeHint } from '../shapeassist/hints';

export type GuideSize = { kind: 'box'; w: number; h: number } | { kind: 'line'; len: number; deg: number };

export interface ShapeGuide {
  hints: readonly ShapeHint[];
  /** The point of another shape snapped to. */
  snapped: [number, number] | null;
  /** The dragged point after assists. */
  at: [number, number];
  /** While drawing: a line's length and angle or a box's size; none while editing. */
  size: GuideSize | null;
}
