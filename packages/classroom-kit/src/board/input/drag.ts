// The gesture one pointer owns, from its press to its release.

export type DragKind = 'stroke' | 'erase' | 'laser' | 'select' | 'pan';

interface DragBase {
  pointerId: number;
  /** Whether the pointer is a finger. */
  touch: boolean;
  /** Event time of the press, ms. */
  at: number;
}

export type Drag =
  | (DragBase & { kind: 'stroke' | 'erase' | 'laser'; toldNotYours: boolean })
  | (DragBase & { kind: 'select'; marquee: boolean })
  | (DragBase & { kind: 'pan'; u: number; v: number });

export interface Pinch {
  a: number;
  b: number;
  start: { x: number; y: number; zoom: number };
  a0: { u: number; v: number };
  b0: { u: number; v: number };
}
