// The strip's pure decisions: names, counts, what may be deleted, and
// where the arrow keys go.

import type { Translate } from '../screens/texts';
import type { StripPage } from './types';
import { TITLE_MAX, clipText } from '../../logic/clip-text';

export const STRIP_PAGE_LIMIT = 50;

/** "Trang 3 · Bài tập về nhà" (or the given name with the title). */
export function thumbName(t: Translate, page: StripPage, n: number, nameOf?: (p: StripPage, n: number) => string): string {
  const name = nameOf ? clipText(nameOf(page, n), TITLE_MAX) : t('pageN', { n });
  const title = clipText(page.title, TITLE_MAX);
  return title ? `${name} · ${title}` : name;
}

/** Where Left, Right, Home and End go from page `at` of `count`; null for other keys. */
export function stripKey(key: string, at: number, count: number): number | null {
  if (count <= 0) return null;
  if (key === 'Home') return 0;
  if (key === 'End') return count - 1;
  if (key === 'ArrowLeft') return Math.max(0, at - 1);
  if (key === 'ArrowRight') return Math.min(count - 1, at + 1);
  return null;
}

/** The panel offers deleting: adding allowed, a handler, more than one page, one deletable at least. */
export function panelDeletes(pages: readonly StripPage[], canAdd: boolean, hasDelete: boolean): boolean {
  return canAdd && hasDelete && pages.length > 1 && pages.some((p) => p.deletable !== false);
}

/** The count button's name in the full strip. */
export function countButtonName(t: Translate, n: number, m: number, canAdd: boolean, deletes: boolean): string {
  if (!canAdd) return t('pagesMenuView', { n, m });
  return t(deletes ? 'pagesMenuDelete' : 'pagesMenu', { n, m });
}

/** The row's scroll that brings a cell into view with the least movement. */
export function rowScrollFor(scroll: number, width: number, cellLeft: number, cellWidth: number): number {
  if (cellLeft < scroll) return Math.max(0, cellLeft);
  if (cellLeft + cellWidth > scroll + width) return Math.max(0, cellLeft + cellWidth - width);
  return scroll;
}

// A board page as the strip shows it: only the strip's own fields, so the
// strip's defaults (deletable) hold whatever else the page carries.
export function stripPageOf(x: StripPage): StripPage {
  return { id: x.id, thumb: x.thumb, load: x.load, title: x.title, ratio: x.ratio, thumbWait: x.thumbWait, background: x.background };
}
