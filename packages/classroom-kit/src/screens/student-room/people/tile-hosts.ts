// Tiles that keep their element wherever they stand. React remounts a keyed
// child that moves to another parent, so a speaker change (one tile to the
// big place, the other back to the column) would rebuild both tiles and
// restart their videos. Each tile is instead rendered through a portal into
// its own host element, created once per key.
//
// Moving a host between boxes still costs the browser a new layout subtree,
// its paint and its layers, so on the stage every host stays in one box, in
// one stable order: the wall's own tiles flow in it, and the others (the big
// tile, the column's head and staff) are taken out of the flow and laid over
// empty boxes that hold their places. A speaker change then rewrites two
// hosts' place marks and moves no element.

import { useLayoutEffect, useRef, type RefObject } from 'react';

/** Where a host stands in its box: `flow` in the box's own flow, else over the anchor named. */
export type HostPlace = { name: string; anchor?: string };

export interface TilePlace {
  box: RefObject<HTMLElement | null>;
  keys: readonly string[];
  /** Each key's place mark (`data-place`), and for a host laid over another box, that box's anchor name. */
  placeOf?: (key: string) => HostPlace;
}

/** Puts `hosts` first in `box`, in this order, moving only those out of place. */
export function arrangeHosts(box: HTMLElement, hosts: readonly HTMLElement[]): void {
  hosts.forEach((h, i) => {
    const at = box.children[i] ?? null;
    if (at !== h) box.insertBefore(h, at);
  });
}

// The anchor each host was given last: reading it back from the inline style costs more than the whole mark.
const anchors = new WeakMap<HTMLElement, string>();

/** Marks a host with its place, touching only what changed. A host laid over an anchor is out of its box's flow (`data-out`). */
export function markHost(h: HTMLElement, place: HostPlace): void {
  if (h.dataset.place !== place.name) h.dataset.place = place.name;
  const anchor = place.anchor ?? '';
  if ((anchors.get(h) ?? h.style.getPropertyValue('position-anchor')) !== anchor) {
    if (anchor) h.style.setProperty('position-anchor', anchor);
    else h.style.removeProperty('position-anchor');
  }
  anchors.set(h, anchor);
  if (anchor && !h.hasAttribute('data-out')) h.setAttribute('data-out', '');
  else if (!anchor && h.hasAttribute('data-out')) h.removeAttribute('data-out');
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
  /** After every render: each place gets its hosts, marked; hosts of tiles gone are dropped. */
  const usePlaces = (places: readonly TilePlace[]) => {
    useLayoutEffect(() => {
      const live = new Set<string>();
      // Every host moves straight to its new place before any place is trimmed.
      for (const p of places) {
        for (const k of p.keys) {
          live.add(k);
          if (p.placeOf) markHost(hostOf(k), p.placeOf(k));
        }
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
