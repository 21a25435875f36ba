// How a newly added object reaches the canvas: drawn on top of the static
// layer when nothing lies above it, else by repainting only its own box so
// that it lands under what is above. One scan of the page's kept boxes
// replaces sorting the page per op.

import { keptBoxes } from '../model/boxes';
import { bounds } from '../model/geometry';
import type { BObject, PageState } from '../model/types';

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
  const z = o.zKey;
  for (let i = 0; i < k.n; i++) {
    const q = k.of[i];
    if (q === null || q === undefined || q.id === o.id) continue;
    if (q.zKey < z || (q.zKey === z && q.id < o.id)) continue;
    const j = i * 4;
    if (box[j]! <= x1 && x0 <= box[j + 2]! && box[j + 1]! <= y1 && y0 <= box[j + 3]!) return true;
  }
  return false;
}

export function addedLayer(page: PageState, o: BObject, dragging: boolean): 'static' | 'region' | 'append' {
  if (dragging) return 'static';
  return coveredBy(page, o) ? 'region' : 'append';
}
