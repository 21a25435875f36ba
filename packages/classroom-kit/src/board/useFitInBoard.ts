// Keeps the math editor's floating panels and bars inside the board frame.

import { useLayoutEffect, type RefObject } from 'react';
import { fitPanel, keepShift, type Box } from './viewui/panel-fit';

const FRAME = '.board';

const boxOf = (el: Element): Box => {
  const r = el.getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
};

/** Run once before the panel is painted. The panel's parent is what it opens from. */
export function useFitInBoard(panel: RefObject<HTMLElement | null>, maxHeight = 420, mayCover = false): void {
  useLayoutEffect(() => {
    const el = panel.current;
    const frame = el?.closest(FRAME);
    if (!el || !frame) return;
    const anchor = el.parentElement ?? frame;
    const cs = getComputedStyle(el);
    const preferred = cs.bottom !== 'auto' && cs.top === 'auto' ? 'up' : 'down';
    const f = fitPanel({ frame: boxOf(frame), panel: boxOf(el), anchor: boxOf(anchor), preferred, maxHeight, mayCover });
    el.style.maxWidth = `${f.maxWidth}px`;
    if (f.dx) el.style.translate = `${f.dx}px 0`;
    el.style.overflowY = 'auto';
    el.dataset.side = f.side;
    if (f.side === 'up') el.dataset.up = 'true';
    if (f.sheet) {
      el.dataset.sheet = 'true';
      el.style.maxHeight = `${f.maxHeight}px`;
    } else {
      el.style.maxHeight = `${f.maxHeight}px`;
    }
    // Measured once: the panel stays where it opened.
  }, []);
}

/** After every render: a bar kept 8 px inside the frame; compact when its children wrap. */
export function useKeepInBoard(bar: RefObject<HTMLElement | null>, compact = false): void {
  useLayoutEffect(() => {
    const el = bar.current;
    const frame = el?.closest(FRAME);
    if (!el || !frame) return;
    el.style.transform = '';
    const fb = boxOf(frame);
    const { dx, dy } = keepShift(boxOf(el), fb);
    el.style.transform = dx || dy ? `translate(${dx}px, ${dy}px)` : '';
    el.style.setProperty('--bar-max-w', `${Math.max(160, fb.right - fb.left - 16)}px`);
    if (compact) {
      const tops = new Set(Array.from(el.children, (c) => (c as HTMLElement).offsetTop));
      if (tops.size > 1) el.dataset.compact = 'true';
      else delete el.dataset.compact;
    }
  });
}
