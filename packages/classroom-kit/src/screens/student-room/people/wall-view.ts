// Which of the camera wall's tiles are in its view, counted from the wall's
// scroll position and its tiles' geometry (every tile the same size, one
// after another) rather than observed tile by tile. The geometry is measured
// when the wall or its first tile changes size, where layout is fresh; a
// scroll or a speaker change (one tile leaves the wall, one comes back) is
// counted from it again without reading layout or computing intersections.
// What is kept is the span of places in view; the keys in it are read from
// the wall's keys as they are rendered, so a speaker change (one tile out
// of the wall, another back) needs no second render to know them.

import { useEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { tilesInView, type StripGeometry } from '../../../logic/wall-snap';

interface WallMetrics extends StripGeometry {
  axis: 'x' | 'y';
  pos: number;
  extent: number;
}

// Hosts laid over the big place, the head or the staff (`data-out`) are not the wall's.
function wallTiles(wall: HTMLElement): HTMLElement[] {
  return Array.from(wall.children).filter((c): c is HTMLElement => c instanceof HTMLElement && !c.hasAttribute('data-out'));
}

function measure(wall: HTMLElement): WallMetrics | null {
  const [first, second] = wallTiles(wall);
  if (!first) return null;
  const style = getComputedStyle(wall);
  const axis = style.flexDirection.startsWith('row') ? 'x' : 'y';
  const box = wall.getBoundingClientRect();
  const a = first.getBoundingClientRect();
  if (axis === 'x') {
    const gap = parseFloat(style.columnGap) || 0;
    const pitch = second ? second.getBoundingClientRect().left - a.left : a.width + gap;
    return { axis, lead: a.left - box.left - wall.clientLeft + wall.scrollLeft, size: a.width, pitch, pos: wall.scrollLeft, extent: wall.clientWidth };
  }
  const gap = parseFloat(style.rowGap) || 0;
  const pitch = second ? second.getBoundingClientRect().top - a.top : a.height + gap;
  return { axis, lead: a.top - box.top - wall.clientTop + wall.scrollTop, size: a.height, pitch, pos: wall.scrollTop, extent: wall.clientHeight };
}

type Span = { from: number; to: number };

/**
 * The keys of the wall's tiles at least partly in its view, read from
 * `keys` (the wall's tiles in its order, comma-separated), recounted when
 * they change; null where sizes cannot
 * be watched, and then every tile counts as in view.
 */
export function useWallView(ref: RefObject<HTMLElement | null>, keys: string): ReadonlySet<string> | null {
  const [span, setSpan] = useState<Span | null>(() => (typeof ResizeObserver === 'undefined' ? null : { from: 0, to: 0 }));
  const watch = useRef<WallWatch | null>(null);
  useEffect(() => {
    const wall = ref.current;
    if (watch.current && watch.current.wall !== wall) {
      watch.current.stop();
      watch.current = null;
    }
    if (!wall || typeof ResizeObserver === 'undefined') return;
    watch.current ??= watchWall(wall, setSpan);
    watch.current.recount();
  }, [ref, keys]);
  useEffect(
    () => () => {
      watch.current?.stop();
      watch.current = null;
    },
    [],
  );
  return useMemo(() => (span ? new Set(keys.split(',').slice(span.from, span.to).filter(Boolean)) : null), [keys, span]);
}

interface WallWatch {
  wall: HTMLElement;
  /** After the wall's tiles changed: counted again from the geometry measured last. */
  recount: () => void;
  stop: () => void;
}

function watchWall(wall: HTMLElement, setSpan: (f: (was: Span | null) => Span | null) => void): WallWatch {
  let metrics: WallMetrics | null = null;
  let first: HTMLElement | null = null;
  const count = () => {
    if (!metrics) return;
    const next = tilesInView(metrics.pos, metrics.extent, metrics, wallTiles(wall).length);
    setSpan((was) => (was && was.from === next.from && was.to === next.to ? was : next));
  };
  const sizes = new ResizeObserver(() => {
    metrics = measure(wall);
    count();
  });
  sizes.observe(wall);
  const onScroll = () => {
    if (!metrics) return;
    metrics.pos = metrics.axis === 'x' ? wall.scrollLeft : wall.scrollTop;
    count();
  };
  wall.addEventListener('scroll', onScroll, { passive: true });
  return {
    wall,
    recount: () => {
      // The first tile's size is every tile's; a new first tile is measured once it is laid out.
      const now = wallTiles(wall)[0] ?? null;
      if (now !== first) {
        if (first) sizes.unobserve(first);
        first = now;
        if (now) sizes.observe(now);
      }
      count();
    },
    stop: () => {
      sizes.disconnect();
      wall.removeEventListener('scroll', onScroll);
    },
  };
}
