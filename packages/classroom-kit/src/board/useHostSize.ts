// The client size of a layer's host element, followed as it resizes (read
// once where there is no ResizeObserver).

import { useLayoutEffect, useState, type RefObject } from 'react';

export interface HostSize {
  w: number;
  h: number;
}

export function useHostSize(host: RefObject<HTMLElement | null>): HostSize {
  const [size, setSize] = useState<HostSize>({ w: 0, h: 0 });
  useLayoutEffect(() => {
    const el = host.current;
    if (!el) return;
    const read = () => {
      const w = el.clientWidth;
      const h = el.clientHeight;
      setSize((s) => (s.w === w && s.h === h ? s : { w, h }));
    };
    read();
    if (typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(read);
    ro.observe(el);
    return () => ro.disconnect();
  }, [host]);
  return size;
}
