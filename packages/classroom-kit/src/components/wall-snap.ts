// Camera strips that hold a whole number of 16:9 tiles and move one tile
// per wheel gesture. The strip publishes the size it chose as a custom
// property (`--wall-row` or `--wall-col`) that its tiles use.

import { useEffect, type RefObject } from 'react';
import { nextBoundary, wallCol, wallRow, wheelPx, WHEEL_PAUSE_MS, WHEEL_STEP_PX } from '../logic/wall-snap';

type Axis = 'x' | 'y';

const px = (v: string | null | undefined): number => {
  const n = parseFloat(v ?? '');
  return Number.isFinite(n) ? n : 0;
};

function axisOf(style: CSSStyleDeclaration): Axis {
  return style.display.includes('flex') && !style.flexDirection.startsWith('column') ? 'x' : 'y';
}

function gapOf(style: CSSStyleDeclaration, axis: Axis): number {
  return px(axis === 'x' ? style.columnGap || style.gap : style.rowGap || style.gap);
}

// A child marked `data-out` is laid elsewhere (out of the strip's flow) and is not one of its tiles.
function tiles(strip: HTMLElement): HTMLElement[] {
  return Array.from(strip.children).filter((c): c is HTMLElement => c instanceof HTMLElement && !c.hasAttribute('data-out'));
}

// The width the strip may take: its parent's inner width less the other
// children and the gaps between them.
function availableWidth(strip: HTMLElement): number {
  const parent = strip.parentElement;
  if (!parent) return strip.clientWidth;
  const ps = getComputedStyle(parent);
  const others = Array.from(parent.children).filter((c) => c !== strip && c instanceof HTMLElement) as HTMLElement[];
  const gap = px(ps.columnGap || ps.gap);
  const used = others.reduce((sum, c) => sum + c.getBoundingClientRect().width, 0);
  return parent.clientWidth - px(ps.paddingLeft) - px(ps.paddingRight) - used - gap * others.length;
}

export function useWallSnap(strip: RefObject<HTMLElement | null>, on: boolean): void {
  useEffect(() => {
    const el = strip.current;
    if (!on || !el) return;
    let axis: Axis | null = null;
    let tileWidth = -1;
    let frame = 0;

    const clear = () => {
      el.style.removeProperty('--wall-row');
      el.style.removeProperty('--wall-col');
      el.removeAttribute('data-snap');
    };

    const measure = () => {
      frame = 0;
      const style = getComputedStyle(el);
      const now = axisOf(style);
      const first = tiles(el)[0];
      const width = first ? first.getBoundingClientRect().width : 0;
      // A new axis, or new tiles in a column, start from their own sizes.
      if (axis !== null && (now !== axis || (now === 'y' && Math.abs(width - tileWidth) > 0.5))) {
        axis = null;
        tileWidth = -1;
        clear();
        frame = requestAnimationFrame(measure);
        return;
      }
      axis = now;
      tileWidth = width;
      if (!first) return;
      const gap = gapOf(style, now);
      if (now === 'y') {
        el.style.setProperty('--wall-row', `${wallRow(el.clientHeight, width, gap)}px`);
        el.setAttribute('data-snap', 'y');
        return;
      }
      const col = wallCol(availableWidth(el), first.getBoundingClientRect().height, tiles(el).length, gap);
      if (col === null) el.style.removeProperty('--wall-col');
      else el.style.setProperty('--wall-col', `${col}px`);
      el.setAttribute('data-snap', 'x');
    };
    const later = () => {
      if (!frame) frame = requestAnimationFrame(measure);
    };

    const sizes = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(later);
    sizes?.observe(el);
    if (el.parentElement) sizes?.observe(el.parentElement);
    const kids = new MutationObserver(later);
    kids.observe(el, { childList: true });
    measure();

    let gathered = 0;
    let pausedUntil = 0;
    const onWheel = (e: WheelEvent) => {
      if (e.ctrlKey || axis === null) return;
      // A wheel over a child laid outside the strip is not the strip's.
      const out = e.target instanceof Element ? e.target.closest('[data-out]') : null;
      if (out && el.contains(out)) return;
      const horizontal = axis === 'x';
      const room = horizontal ? el.scrollWidth - el.clientWidth : el.scrollHeight - el.clientHeight;
      if (room <= 0) return;
      e.preventDefault();
      if (performance.now() < pausedUntil) return;
      const delta = horizontal ? wheelPx(e.deltaX, e.deltaMode) + wheelPx(e.deltaY, e.deltaMode) : wheelPx(e.deltaY, e.deltaMode);
      if (delta === 0) return;
      gathered = Math.sign(gathered) === Math.sign(delta) ? gathered + delta : delta;
      if (Math.abs(gathered) < WHEEL_STEP_PX) return;
      const first = tiles(el)[0];
      const gap = gapOf(getComputedStyle(el), axis);
      const size = first ? (horizontal ? first.getBoundingClientRect().width : first.getBoundingClientRect().height) : 0;
      const pos = horizontal ? el.scrollLeft : el.scrollTop;
      const to = nextBoundary(pos, size + gap, gathered > 0 ? 1 : -1, room);
      gathered = 0;
      pausedUntil = performance.now() + WHEEL_PAUSE_MS;
      el.scrollTo(horizontal ? { left: to, behavior: 'smooth' } : { top: to, behavior: 'smooth' });
    };
    el.addEventListener('wheel', onWheel, { passive: false });

    return () => {
      if (frame) cancelAnimationFrame(frame);
      sizes?.disconnect();
      kids.disconnect();
      el.removeEventListener('wheel', onWheel);
      clear();
    };
  }, [strip, on]);
}
