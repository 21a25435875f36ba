// The gesture one pointer owns, from its press to its release.

export type DragKind = 'stroke' | 'erase' | 'laser' | 'select' | 'pan';

interface DragBase {
  pointerId: number;
  /** Whether the pointer is a finger. */
  touch: boolean;
  /** Event time of the press, ms. */
  at: number;
}

/**
 * A stroke's samples: from the raw updates when the web view sends them for
 * this kind of pointer (they come as the hardware reports, pointer moves
 * only with the next frame), else from the pointer moves. With raw updates
 * both carry the same samples: `taken` holds the last ones given to the
 * engine (time stamp and position) and `lastStamp` the newest stamp, so that
 * none goes twice and none goes back in time.
 */
export interface StrokeSamples {
  raw: boolean;
  lastStamp: number;
  taken: string[];
}

export type Drag =
  | (DragBase & { kind: 'stroke'; toldNotYours: boolean } & StrokeSamples)
  | (DragBase & { kind: 'erase' | 'laser'; toldNotYours: boolean })
  | (DragBase & { kind: 'select'; marquee: boolean })
  | (DragBase & { kind: 'pan'; u: number; v: number });

export interface Pinch {
  a: number;
  b: number;
  start: { x: number; y: number; zoom: number };
  a0: { u: number; v: number };
  b0: { u: number; v: number };
}
