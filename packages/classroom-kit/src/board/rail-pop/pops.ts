// Pop-ups of the tool column: placed beside their button, one at a time,
// closed by a press outside or Escape; arrow keys move around the buttons.

import { useEffect, useLayoutEffect, type RefObject } from 'react';
import { menuKeys } from '../../components/menu-keys';

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export const RAIL_POP_GAP = 8;
export const RAIL_POP_MARGIN = 8;

export interface PopPlaceInput {
  button: Box;
  /** The column, or the parent pop-up for a nested one. */
  from: Box;
  popWidth: number;
  popHeight: number;
  window: { width: number; height: number };
  /** The room's dock, when there is one. */
  dock?: Box | null;
  /** The button lies in the column's lower half: bottoms level instead of tops. */
  lower: boolean;
}

export interface PopPlace {
  left: number;
  top: number;
  /** Height cap; the pop-up scrolls inside. */
  maxHeight: number;
}

export function placeRailPop(p: PopPlaceInput): PopPlace {
  const m = RAIL_POP_MARGIN;
  const left = Math.max(m, Math.min(p.from.right + RAIL_POP_GAP, p.window.width - m - p.popWidth));
  const right = left + p.popWidth;
  // The dock only limits a pop-up that lies over it horizontally.
  const dockUnder = p.dock && p.dock.left < right && p.dock.right > left ? p.dock.top : Infinity;
  const floor = Math.min(p.window.height - m, dockUnder - m);
  const maxHeight = Math.max(0, floor - m);
  const h = Math.min(p.popHeight, maxHeight);
  let top = p.lower ? p.button.bottom - h : p.button.top;
  top = Math.max(m, Math.min(top, floor - h));
  return { left, top, maxHeight };
}

const rectOf = (el: Element): Box => {
  const r = el.getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
};

/**
 * Places the open pop-up beside its button, again when the column scrolls,
 * the window resizes or the pop-up changes height. A horizontal column
 * (narrow windows) leaves placement to the style sheet.
 */
export function useRailPops(column: RefObject<HTMLElement | null>, open: string | null): void {
  useLayoutEffect(() => {
    const col = column.current;
    if (!col || !open) return;
    const pop = col.querySelector<HTMLElement>(`[data-rail-pop="${open}"]`);
    const button = col.querySelector<HTMLElement>(`[data-rail-opens="${open}"]`);
    if (!pop || !button) return;
    const view = col.ownerDocument.defaultView ?? window;
    const place = () => {
      const c = rectOf(col);
      if (c.right - c.left > c.bottom - c.top) {
        pop.style.removeProperty('left');
        pop.style.removeProperty('top');
        pop.style.removeProperty('max-height');
        return;
      }
      const b = rectOf(button);
      const dock = col.ownerDocument.querySelector('[data-room-dock]');
      const at = placeRailPop({
        button: b,
        from: c,
        popWidth: pop.offsetWidth,
        popHeight: pop.scrollHeight,
        window: { width: view.innerWidth, height: view.innerHeight },
        dock: dock ? rectOf(dock) : null,
        lower: (b.top + b.bottom) / 2 > (c.top + c.bottom) / 2,
      });
      pop.style.position = 'fixed';
      pop.style.left = `${Math.round(at.left)}px`;
      pop.style.top = `${Math.round(at.top)}px`;
      pop.style.maxHeight = `${Math.round(at.maxHeight)}px`;
    };
    place();
    view.addEventListener('resize', place);
    col.addEventListener('scroll', place, { passive: true });
    const ro = typeof ResizeObserver === 'function' ? new ResizeObserver(place) : null;
    ro?.observe(pop);
    return () => {
      view.removeEventListener('resize', place);
      col.removeEventListener('scroll', place);
      ro?.disconnect();
    };
  }, [column, open]);
}

/** Closes on a press outside the element, or on Escape (which is consumed). */
export function useDismiss(open: boolean, element: RefObject<HTMLElement | null>, close: () => void): void {
  useEffect(() => {
    if (!open) return;
    const doc = element.current?.ownerDocument ?? document;
    const press = (e: PointerEvent) => {
      const el = element.current;
      if (el && e.target instanceof Node && el.contains(e.target)) return;
      close();
    };
    const key = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      e.stopPropagation();
      close();
    };
    doc.addEventListener('pointerdown', press, true);
    doc.addEventListener('keydown', key, true);
    return () => {
      doc.removeEventListener('pointerdown', press, true);
      doc.removeEventListener('keydown', key, true);
    };
  }, [open, element, close]);
}

// A rail moves like a menu, sideways arrows included.
const AS_MENU_KEY: Readonly<Record<string, string>> = { ArrowLeft: 'ArrowUp', ArrowRight: 'ArrowDown' };

/** Where a key moves focus among `count` buttons from `at` (wrapping), or null for other keys. */
export function railKeys(key: string, at: number, count: number): number | null {
  return menuKeys(AS_MENU_KEY[key] ?? key, at, count);
}

/** Moves focus among the enabled buttons of a container by an arrow, Home or End key. */
export function moveRailFocus(e: { key: string; preventDefault(): void }, container: HTMLElement, selector = 'button:not([disabled])'): boolean {
  const buttons = [...container.querySelectorAll<HTMLElement>(selector)].filter((b) => !b.closest('[data-rail-pop]') || container.hasAttribute('data-rail-pop'));
  const at = buttons.indexOf(container.ownerDocument.activeElement as HTMLElement);
  const next = railKeys(e.key, at, buttons.length);
  if (next === null) return false;
  e.preventDefault();
  buttons[next]?.focus();
  return true;
}
