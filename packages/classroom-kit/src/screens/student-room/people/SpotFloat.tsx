// The spotlighted person's camera floating over the teacher's board, where
// the teacher placed it (or centred), kept whole inside the student's area
// clear of the camera strip and the board's tool column. Fixed for the
// student: no drag, no resize, no close.

import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { areaOf, frameOf, spotBox, type Rect, type SpotFrame } from '../../../room/spot-float';

/** Columns the frame keeps clear of, inside the bounds. */
const OBSTACLES = '.room-side, .bst-rail';
/** The board drawn on the visible board pane. */
const BOARD = '.room-pane[data-pane="board"]:not([data-hidden]) .board__figure';

const rectOf = (el: Element): Rect => {
  const r = el.getBoundingClientRect();
  return { x: r.left, y: r.top, w: r.width, h: r.height };
};

/** The frame's box relative to the bounds element. */
export function measureSpot(bounds: HTMLElement, frame: SpotFrame | null): Rect {
  const b = rectOf(bounds);
  const obstacles = Array.from(bounds.querySelectorAll(OBSTACLES)).map(rectOf);
  const area = areaOf(b, obstacles);
  const boardEl = bounds.querySelector(BOARD);
  const board = boardEl ? rectOf(boardEl) : null;
  const box = spotBox(area, board && board.w > 0 && board.h > 0 ? board : null, frame);
  return { x: box.x - b.x, y: box.y - b.y, w: box.w, h: box.h };
}

export function SpotFloat({ frame, label, leaving = false, children }: { frame: SpotFrame | null | undefined; label: string; leaving?: boolean; children: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  const [box, setBox] = useState<Rect | null>(null);
  const [moved, setMoved] = useState(false);
  const f = frameOf(frame);
  const fKey = f ? `${f.x},${f.y},${f.w}` : '';
  useLayoutEffect(() => {
    const bounds = ref.current?.parentElement;
    if (!bounds) return;
    let first = true;
    const place = () => {
      const next = measureSpot(bounds, f);
      setBox((was) => (was && was.x === next.x && was.y === next.y && was.w === next.w ? was : next));
      // The first placement lands at once; later ones glide.
      if (!first) setMoved(true);
      first = false;
    };
    place();
    const view = bounds.ownerDocument.defaultView;
    const watch = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(() => place());
    if (watch) {
      watch.observe(bounds);
      for (const el of bounds.querySelectorAll(`${OBSTACLES}, ${BOARD}`)) watch.observe(el);
    }
    view?.addEventListener('resize', place);
    return () => {
      watch?.disconnect();
      view?.removeEventListener('resize', place);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [fKey]);
  useEffect(() => () => setMoved(false), []);
  return (
    <div
      ref={ref}
      className="room-spot-float"
      data-part="spot-float"
      data-moved={moved ? '' : undefined}
      data-leaving={leaving ? '' : undefined}
      role="region"
      aria-label={label}
      style={box ? { left: box.x, top: box.y, width: box.w, height: box.h } : { visibility: 'hidden' }}
    >
      {children}
    </div>
  );
}
