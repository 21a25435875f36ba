// Tiles that keep their element wherever they stand. React remounts a keyed
// child that moves to another parent, so a speaker change (one tile to the
// big place, the other back to the column) would rebuild both tiles and
// restart their videos. Each tile is instead rendered through a portal into
// its own host element, created once per key; the places (big tile, column
// head, wall, staff) are empty boxes that the hosts are moved into.

import { useLayoutEffect, useRef, type RefObject } from 'react';

export interface TilePlace {
  box: RefObject<HTMLElement | null>;
  keys: readonly string[];
}

/** Puts `hosts` first in `box`, in this order, moving only those out of place. */
export function arrangeHosts(box: HTMLElement, hosts: readonly HTMLElement[]): void {
  hosts.forEach((h, i) => {
    const at = box.children[i] ?? null;
    if (at !== h) box.insertBefore(h, at);
  });
}

/** Drops what follows the first `count` children (hosts of tiles gone). */
function trim(box: HTMLElement, count: number): void {
  while (box.children.length > count) box.lastElementChild!.remove();
}

export function useTileHosts(doc: Document | null = typeof document === 'undefined' ? null : document) {
  const hosts = useRef(new Map<string, HTMLDivElement>());
  const hostOf = (key: string): HTMLDivElement => {
    let h = hosts.current.get(key);
    if (!h) {
      h = doc!.createElement('div');
      h.className = 'room-ptile-slot';
      h.dataset.slot = key;
      hosts.current.set(key, h);
    }
    return h;
  };
  /** After every render: each place gets its hosts; hosts of tiles gone are dropped. */
  const usePlaces = (places: readonly TilePlace[]) => {
    useLayoutEffect(() => {
      const live = new Set<string>();
      // Every host moves straight to its new place before any place is trimmed.
      for (const p of places) {
        for (const k of p.keys) live.add(k);
        if (p.box.current) arrangeHosts(p.box.current, p.keys.map(hostOf));
      }
      for (const p of places) if (p.box.current) trim(p.box.current, p.keys.length);
      for (const [k, h] of hosts.current) {
        if (live.has(k)) continue;
        h.remove();
        hosts.current.delete(k);
      }
    });
  };
  return { hostOf, usePlaces };
}
