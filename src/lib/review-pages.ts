// The review's page source: a finished lesson's board read over GraphQL,
// forced closed and read only, its sync over a memory queue and never
// started (only its HTTP readers serve the drawing). Images and backgrounds
// are named by markers and their signed addresses asked for as they load.

import type { ApolloClient } from '@apollo/client';
import { isPdfPageUrl, renderPdfPage } from '@moravine/classroom-kit/board/pdf';
import { MemoryQueue } from '@moravine/classroom-kit/board/queue';
import { defaultImageLoad } from '@moravine/classroom-kit/board/watch';
import type { ReviewPageSource } from '@moravine/classroom-kit/review/pages/renderer';
import type { BoardFieldsFragment } from '../api';
import { assetUrlResolver, backgroundUrlResolver, boardInitOf, createBoardSync, readBoard } from './collab';

const ASSET = 'moravine-asset:';
const BACKGROUND = 'moravine-review-bg:';

/** A copy of the board that no one may write: closed (at the epoch when it carries no time). */
export function closedBoard(b: BoardFieldsFragment): BoardFieldsFragment {
  return { ...b, closedAt: b.closedAt || new Date(0).toISOString(), writers: [], writersAuto: false };
}

export function reviewPageSource(client: ApolloClient, viewer: { id: string; isTeacher: boolean }): ReviewPageSource {
  const asset = assetUrlResolver(client);
  const resolve = async (url: string): Promise<string> => {
    if (url.startsWith(ASSET)) return asset(url.slice(ASSET.length));
    if (url.startsWith(BACKGROUND)) {
      const [boardId, pageId, assetId] = JSON.parse(url.slice(BACKGROUND.length)) as [string, string, string];
      return backgroundUrlResolver(client, boardId)(pageId, assetId);
    }
    return url;
  };
  return {
    viewer,
    openBoard: async (boardId) => {
      const b = await readBoard(client, boardId);
      if (!b) throw new Error('board');
      const closed = closedBoard(b);
      return { sync: createBoardSync(closed, new MemoryQueue()), initial: boardInitOf(closed) };
    },
    assetUrl: (assetId) => ASSET + assetId,
    backgroundUrl: (boardId, pageId, assetId) => BACKGROUND + JSON.stringify([boardId, pageId, assetId]),
    // A page drawn for export needs its PDF background at full resolution; only thumbnails take the small one.
    loadImage: async (url, hint) => {
      const real = await resolve(url);
      return isPdfPageUrl(real) ? renderPdfPage(real, { thumb: hint === 'thumb' }) : defaultImageLoad(real);
    },
  };
}
