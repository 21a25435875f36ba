// Whether the board bar's tabs are centred, re-measured on a resize of the
// bar, the tabs or the clusters and on their children changing, at most
// once per animation frame.

import { useLayoutEffect, useState, type RefObject } from 'react';
import { tabsCentred } from './top-tabs';

export interface TopTabsRefs {
  bar: RefObject<HTMLElement | null>;
  title: RefObject<HTMLElement | null>;
  tabs: RefObject<HTMLElement | null>;
  /** The status cluster and the board's own cluster. */
  right: RefObject<HTMLElement | null>[];
}

function innerWidth(el: HTMLElement): number {
  const cs = getComputedStyle(el);
  return el.clientWidth - (parseFloat(cs.paddingLeft) || 0) - (parseFloat(cs.paddingRight) || 0);
}

export function useTopTabsLayout(refs: TopTabsRefs, on: boolean): boolean {
  const [centred, setCentred] = useState(false);
  useLayoutEffect(() => {
    const bar = refs.bar.current;
    const tabs = refs.tabs.current;
    if (!on || !bar || !tabs) return;
    let frame: number | null = null;
    const measure = () => {
      frame = null;
      const title = refs.title.current;
      const right = refs.right.reduce((w, r) => w + (r.current?.scrollWidth ?? 0), 0);
      setCentred(tabsCentred({ inner: innerWidth(bar), tabs: tabs.scrollWidth, title: title?.scrollWidth ?? 0, right }));
    };
    const ask = () => {
      if (frame === null) frame = requestAnimationFrame(measure);
    };
    measure();
    const watched = [bar, tabs, refs.title.current, ...refs.right.map((r) => r.current)].filter((e): e is HTMLElement => !!e);
    const ro = typeof ResizeObserver === 'function' ? new ResizeObserver(ask) : null;
    const mo = typeof MutationObserver === 'function' ? new MutationObserver(ask) : null;
    for (const el of watched) {
      ro?.observe(el);
      mo?.observe(el, { childList: true, subtree: true, characterData: true });
    }
    return () => {
      ro?.disconnect();
      mo?.disconnect();
      if (frame !== null) cancelAnimationFrame(frame);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [on]);
  return centred;
}
