// The deck's title bar as the docking place of the timer face while the deck
// sits in the teacher's board.

import { useSyncExternalStore } from 'react';

let bar: HTMLElement | null = null;
const subs = new Set<() => void>();

export function setDeckBar(el: HTMLElement | null): void {
  if (el === bar) return;
  bar = el;
  for (const f of subs) f();
}

/** The published bar, or null when no deck is in the board. */
export function useDeckBar(): HTMLElement | null {
  return useSyncExternalStore(
    (f) => {
      subs.add(f);
      return () => subs.delete(f);
    },
    () => bar,
    () => null,
  );
}

/** Where a w × h face sits centred on the bar, in window coordinates. */
export function dockAt(r: { left: number; top: number; width: number; height: number }, w: number, h: number): { left: number; top: number } {
  return { left: Math.round(r.left + (r.width - w) / 2), top: Math.round(r.top + (r.height - h) / 2) };
}
