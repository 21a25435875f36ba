// Which slide card a reviewed page carries: a solution page of the class
// board names the slide it answers; the card names that slide's tab when the
// review lists it, and shows it gone when it does not (a tab hidden from
// students at the end, or removed).

import type { PageInfo } from '../engine/types';
import { pagesAsSlides, type ReviewTab } from './review-tabs';

export type ReviewSlideCard =
  | { state: 'linked'; n: number; name: string; deck: boolean; thumb: string | null }
  | { state: 'gone'; n: number };

export function reviewSlideCardOf(pages: readonly PageInfo[], viewPageId: string | null | undefined, tabs: readonly ReviewTab[]): ReviewSlideCard | null {
  const link = pages.find((p) => p.id === viewPageId && !p.deleted)?.link;
  if (!link) return null;
  const tab = tabs.find((t) => t.kind === 'material' && t.boardId === link.boardId);
  if (!tab) return { state: 'gone', n: link.sourceIdx };
  return { state: 'linked', n: link.sourceIdx, name: tab.title, deck: pagesAsSlides(tab), thumb: link.thumb ?? null };
}
