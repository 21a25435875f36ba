// Page labels of the stage's sources: "Trang 2/5" on a board, "Slide 4/12"
// in a deck, a teacher's inserted page named after the file page it
// follows, and the shared screen; and the file page an inserted page follows.

import type { FileKind } from './types';

export type PageLabel =
  | { key: 'bPageOf'; n: number; m: number }
  | { key: 'mediaSlideOf'; n: number; m: number }
  | { key: 'mediaIns'; n: number }
  | { key: 'mediaInsPdf'; n: number }
  | { key: 'mediaKidShareSrc' };

export interface LabelPage {
  id: string;
  deleted: boolean;
  sourceIdx?: number | null;
  link?: unknown;
  shareId?: string | null;
}

export function isSlideKind(fileKind: FileKind | null | undefined): boolean {
  return fileKind === 'pptx' || fileKind === 'ppt';
}

const has = (n: number | null | undefined): n is number => typeof n === 'number' && n > 0;

export function pageLabelOf(kind: 'board' | 'material' | 'screen', fileKind: FileKind | null, pages: readonly LabelPage[], pageId: string, sourceCount: number): PageLabel {
  if (kind === 'screen') return { key: 'mediaKidShareSrc' };
  const live = pages.filter((p) => !p.deleted);
  const i = live.findIndex((p) => p.id === pageId);
  // A source without a file (a group's work presented) counts like the class board.
  const fileless = fileKind === null && sourceCount <= 0 && !live.some((p) => has(p.sourceIdx));
  if (kind === 'board' || fileless) return { key: 'bPageOf', n: Math.max(1, i + 1), m: live.length };
  // An old tab whose count the server never filled never reads "3/0".
  const m = sourceCount > 0 ? sourceCount : live.reduce((x, p) => Math.max(x, has(p.sourceIdx) ? p.sourceIdx : 0), 0);
  const deck = isSlideKind(fileKind);
  const page = i >= 0 ? live[i]! : null;
  if (page && has(page.sourceIdx)) return deck ? { key: 'mediaSlideOf', n: page.sourceIdx, m } : { key: 'bPageOf', n: page.sourceIdx, m };
  let before = 0;
  for (let k = i - 1; k >= 0; k--) {
    const s = live[k]!.sourceIdx;
    if (has(s)) {
      before = s;
      break;
    }
  }
  return { key: deck ? 'mediaIns' : 'mediaInsPdf', n: Math.max(1, before) };
}

/** The file page an inserted page follows, or null (not inserted, or nothing before it). */
export function insertedSourceOf(pages: readonly LabelPage[], pageId: string): { pageId: string; n: number } | null {
  const live = pages.filter((p) => !p.deleted);
  const i = live.findIndex((p) => p.id === pageId);
  const page = live[i];
  if (!page || has(page.sourceIdx) || page.link || page.shareId) return null;
  for (let k = i - 1; k >= 0; k--) {
    const p = live[k]!;
    if (has(p.sourceIdx)) return { pageId: p.id, n: p.sourceIdx };
  }
  return null;
}
