// Publishes a child's measured width (or height) as a CSS variable on the
// host, following children that come and go.

import { useLayoutEffect, type RefObject } from 'react';

export function useChildWidth(
  host: RefObject<HTMLElement | null>,
  selector: string,
  variable: string,
  inner?: RefObject<HTMLElement | null>,
  axis: 'width' | 'height' = 'width',
): void {
  useLayoutEffect(() => {
    const h = host.current;
    if (!h) return;
    const root = inner?.current ?? h;
    let watched: Element | null = null;
    const sizes = new ResizeObserver((entries) => {
      for (const e of entries) {
        const b = e.borderBoxSize?.[0];
        const v = b ? (axis === 'width' ? b.inlineSize : b.blockSize) : axis === 'width' ? e.contentRect.width : e.contentRect.height;
        h.style.setProperty(variable, `${Math.ceil(v)}px`);
      }
    });
    const follow = () => {
      const el = root.querySelector(selector);
      if (el === watched) return;
      if (watched) sizes.unobserve(watched);
      watched = el;
      if (el) sizes.observe(el);
      else h.style.removeProperty(variable);
    };
    const children = new MutationObserver(follow);
    children.observe(root, { childList: true, subtree: true });
    follow();
    return () => {
      children.disconnect();
      sizes.disconnect();
      h.style.removeProperty(variable);
    };
  }, [host, selector, variable, inner, axis]);
}
