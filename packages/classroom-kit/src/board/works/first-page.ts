// Which page a read-only work opens at.

import type { BoardInit } from '../engine/init';

function livePages(init: BoardInit) {
  return init.pages.filter((p) => !p.deleted).sort((a, b) => a.idx - b.idx);
}

/** The first live page by index, else the board's current page. */
export function firstPageOf(init: BoardInit): string | null {
  return livePages(init)[0]?.id ?? init.currentPageId;
}

/** `startPage` when it is a live page, else the first page when asked, else the current one. */
export function openingPageOf(init: BoardInit, o: { startPage?: string | null; startAtFirst?: boolean }): string | null {
  if (o.startPage && livePages(init).some((p) => p.id === o.startPage)) return o.startPage;
  return o.startAtFirst ? firstPageOf(init) : init.currentPageId;
}
