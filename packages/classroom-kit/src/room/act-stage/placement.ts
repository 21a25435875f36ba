// Where the timer face floats: inside the visible board with a margin, at
// the teacher's shared position, and never over an element marked
// "keep clear" (the work screen's submit button).

import { FACE_MARGIN_PX } from '../activities/constants';

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

const overlaps = (a: Rect, b: Rect) => a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;

export function facePlace(board: Rect, face: { width: number; height: number }, pos: { x: number; y: number } | null, keepClear: readonly Rect[]): { left: number; top: number } {
  const m = FACE_MARGIN_PX;
  const x = Math.min(1, Math.max(0, pos?.x ?? 0.5));
  const y = Math.min(1, Math.max(0, pos?.y ?? 0));
  const left = board.left + m + x * Math.max(0, board.width - face.width - 2 * m);
  let top = board.top + m + y * Math.max(0, board.height - face.height - 2 * m);
  const bottom = board.top + board.height - m - face.height;
  for (const k of [...keepClear].sort((a, b) => a.top - b.top)) {
    const at = { left, top, width: face.width, height: face.height };
    if (overlaps(at, k)) top = Math.min(bottom, k.top + k.height + m);
  }
  return { left, top: Math.max(board.top + m, top) };
}

/** Centred on a bar (the correction deck's title bar). */
export function centreOn(bar: Rect, face: { width: number; height: number }): { left: number; top: number } {
  return { left: bar.left + (bar.width - face.width) / 2, top: bar.top + (bar.height - face.height) / 2 };
}

const rectOf = (el: Element): Rect => {
  const r = el.getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height };
};

/** The first board of the room with a size; the whole window when none. */
export function visibleBoardRect(doc: Document = document): Rect {
  for (const el of doc.querySelectorAll('.board')) {
    const r = rectOf(el);
    if (r.width > 0 && r.height > 0) return r;
  }
  const w = doc.defaultView;
  return { left: 0, top: 0, width: w?.innerWidth ?? 0, height: w?.innerHeight ?? 0 };
}

export function keepClearRects(doc: Document = document): Rect[] {
  return [...doc.querySelectorAll('[data-keep-clear]')].map(rectOf).filter((r) => r.width > 0 && r.height > 0);
}

/** The correction deck's title bar while the deck shows. */
export function deckBarRect(doc: Document = document): Rect | null {
  const el = doc.querySelector('[data-dock-at]');
  if (!el) return null;
  const r = rectOf(el);
  return r.width > 0 ? r : null;
}
