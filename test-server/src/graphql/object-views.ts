// Addresses of the object store as the board views give them: every one
// signed and expiring, so the client asks again instead of keeping them.

import type { BoardState, ServerPage } from '../collab/board-state';
import { materialPageSuffix } from '../storage/materials';
import { signedGetUrl } from '../storage/signing';
import { isoOrNull } from './common';
import type { GqlContext } from './endpoint';

export function signedAssetUrl(ctx: GqlContext, assetId: string): string {
  return signedGetUrl(ctx.baseUrl, assetId, ctx.now);
}

/** A page's own background picture, else its page of the tab's material file (a PDF page, the picture). */
export function pageBackgroundUrl(ctx: GqlContext, board: BoardState | undefined, p: ServerPage): string | null {
  if (p.backgroundAssetId) return signedAssetUrl(ctx, p.backgroundAssetId);
  const m = board ? ctx.world.materials.get(board.id) : undefined;
  if (!m) return null;
  const suffix = materialPageSuffix(m, p.sourceIdx);
  return suffix === null ? null : `${signedAssetUrl(ctx, m.assetId)}${suffix}`;
}

/** The picture of the page a solution page links to (the slide it answers). */
export function linkThumbUrl(ctx: GqlContext, link: { boardId: string; pageId: string }): string | null {
  const board = ctx.world.boards.get(link.boardId);
  const page = board?.pages.get(link.pageId);
  return page && !page.deleted ? pageBackgroundUrl(ctx, board, page) : null;
}

/** `Material` of a stage tab, or null for a tab without one (the screen, a plain board). */
export function materialView(ctx: GqlContext, tabBoardId: string) {
  const m = ctx.world.materials.get(tabBoardId);
  if (!m) return null;
  const file = m.assetId !== '' && m.status === 'READY' && m.deletedAt === null;
  return {
    id: m.id,
    kind: m.kind,
    status: m.status,
    sourceUrl: m.kind === 'YOUTUBE' || m.kind === 'WEB' ? m.sourceUrl : null,
    durationMs: m.durationMs,
    mediaUrl: m.kind === 'AUDIO' && file ? signedAssetUrl(ctx, m.assetId) : null,
    deletedAt: isoOrNull(m.deletedAt),
    fileName: m.fileName,
  };
}
