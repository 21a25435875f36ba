// The size of a layer's host element (its client box, or with `outer` its
// border box), followed as it resizes (read once where there is no
// ResizeObserver).

import { useLayoutEffect, useState, type RefObject } from 'react';

export interface HostSize {
  w: number;
  h: number;
}

export function useHostSize(host: RefObject<HTMLElement | null>, outer = false): HostSize {
  const [size, setSize] = useState<HostSize>({ w: 0, h: 0 });
  useLayoutEffect(() => {
    const el = host.current;
    if (!el) return;
    const read = () => {
      const w = outer ? el.offsetWidth : el.clientWidth;
      const h = outer ? el.offsetHeight : el.clientHeight;
      setSize((s) => (s.w === w && s.h === h ? s : { w, h }));
    };
    read();
    if (typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(read);
    ro.observe(el);
    return () => ro.disconnect();
  }, [host, outer]);
  return size;
}
