// How a newly added object reaches the canvas: drawn on top of the static
// layer when nothing lies above it, else by repainting only its own box so
// that it lands under what is above. The page's grid of kept boxes, read
// near the object only, replaces sorting the page per op.

import { keptBoxes, topSlot } from '../model/boxes';
import { bounds } from '../model/geometry';
import type { BObject, PageState } from '../model/types';
import { byZ } from '../model/zkey';

// Kept boxes follow the hit test, which may sit a little inside the ink.
const SLACK = 4;

/** An object of the page above o (greater z-key, or equal key and greater id) whose box meets o's. */
export function coveredBy(page: PageState, o: BObject): boolean {
  const b = bounds(o);
  const x0 = b.x - SLACK;
  const y0 = b.y - SLACK;
  const x1 = b.x + b.w + SLACK;
  const y1 = b.y + b.h + SLACK;
  const k = keptBoxes(page);
  const box = k.box;
  // The highest other object whose box meets o's: o is covered when that one lies above it.
  const top = topSlot(k, x0, y0, x1, y1, (i) => {
    if (k.of[i]!.id === o.id) return false;
    const j = i * 4;
    return box[j]! <= x1 && x0 <= box[j + 2]! && box[j + 1]! <= y1 && y0 <= box[j + 3]!;
  });
  return top >= 0 && byZ(k.of[top]!, o) > 0;
}

export function addedLayer(page: PageState, o: BObject, dragging: boolean): 'static' | 'region' | 'append' {
  if (dragging) return 'static';
  return coveredBy(page, o) ? 'region' : 'append';
}
