// A PDF among a past demo lesson's materials: a worksheet tab of two file
// pages, laid down the first time the lesson's review is read, so the review
// shows a PDF material as its pages.

import { newBoard } from '../collab/board-state';
import { makePdf } from '../storage/pdf-maker.mjs';
import { putSchoolFile } from '../storage/control';
import type { World } from '../world';

export const PAST_PDF_SESSION = 'ses-toan-11';
export const PAST_PDF_TAB = 'brd-phieu-11';
export const PAST_PDF_NAME = 'Phiếu bài tập.pdf';
/** One colour per page: page 1 green, page 2 orange. */
export const PAST_PDF_COLORS = [
  [0.2, 0.7, 0.3],
  [0.95, 0.6, 0.1],
] as const;

const done = new WeakSet<World>();

export function seedPastPdf(world: World, now: number): void {
  if (done.has(world)) return;
  done.add(world);
  const s = world.sessions.get(PAST_PDF_SESSION);
  if (!s || s.status !== 'ENDED' || world.boards.has(PAST_PDF_TAB)) return;
  const assetId = `${PAST_PDF_TAB}-tep`;
  putSchoolFile(world, assetId, 'application/pdf', makePdf({ colors: PAST_PDF_COLORS }), now);
  const tab = newBoard({ id: PAST_PDF_TAB, kind: 'TAB', sessionId: s.id, parentBoardId: s.classBoardId, pages: PAST_PDF_COLORS.map((_, i) => `${PAST_PDF_TAB}-p${i + 1}`) });
  // A converted file's pages are the tab's pages, in order; the lesson is over.
  for (const p of tab.pages.values()) p.sourceIdx = p.idx + 1;
  tab.closed = true;
  world.boards.set(tab.id, tab);
  world.boardClosedAt.set(tab.id, s.endedAt ?? now);
  world.materials.set(tab.id, { id: `mat-${tab.id}`, kind: 'PDF', status: 'READY', fileName: PAST_PDF_NAME, assetId, sourceUrl: null, durationMs: 0, deletedAt: null });
}
