// Publishes the sizes the board screen's style sheet lays out around: the
// room's dock, the bottom-left row and the student's and teacher's camera
// tiles, as CSS variables on the screen. Removed when the screen goes.

import { useLayoutEffect, type RefObject } from 'react';

export interface LayoutVar {
  /** Found in the whole document: the dock and tiles live outside the screen. */
  selector: string;
  variable: string;
  axis: 'width' | 'height';
}

export const BOARD_LAYOUT_VARS: readonly LayoutVar[] = [
  { selector: '[data-room-dock]', variable: '--dock-h', axis: 'height' },
  { selector: '[data-room-dock]', variable: '--dock-w', axis: 'width' },
  { selector: '[data-foot-left]', variable: '--footl-w', axis: 'width' },
  { selector: '[data-cam-tile="me"]', variable: '--hs-me-w', axis: 'width' },
  { selector: '[data-cam-tile="teacher"]', variable: '--hs-gv-w', axis: 'width' },
];

export function useLayoutVars(host: RefObject<HTMLElement | null>, vars: readonly LayoutVar[] = BOARD_LAYOUT_VARS): void {
  useLayoutEffect(() => {
    const h = host.current;
    if (!h || typeof ResizeObserver !== 'function') return;
    const doc = h.ownerDocument;
    const watched = new Map<Element, LayoutVar[]>();
    const sizes = new ResizeObserver((entries) => {
      for (const e of entries) {
        for (const v of watched.get(e.target) ?? []) {
          const b = e.borderBoxSize?.[0];
          const px = b ? (v.axis === 'width' ? b.inlineSize : b.blockSize) : v.axis === 'width' ? e.contentRect.width : e.contentRect.height;
          h.style.setProperty(v.variable, `${Math.ceil(px)}px`);
        }
      }
    });
    const follow = () => {
      const next = new Map<Element, LayoutVar[]>();
      for (const v of vars) {
        const el = doc.querySelector(v.selector);
        if (el) next.set(el, [...(next.get(el) ?? []), v]);
        else h.style.removeProperty(v.variable);
      }
      for (const el of watched.keys()) if (!next.has(el)) sizes.unobserve(el);
      for (const el of next.keys()) if (!watched.has(el)) sizes.observe(el);
      watched.clear();
      for (const [el, v] of next) watched.set(el, v);
    };
    follow();
    // Docks and tiles come and go with the room's layout.
    const mo = new MutationObserver(follow);
    mo.observe(doc.body, { childList: true, subtree: true });
    return () => {
      mo.disconnect();
      sizes.disconnect();
      for (const v of vars) h.style.removeProperty(v.variable);
    };
  }, [host, vars]);
}
