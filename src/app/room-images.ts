// How a board of the class loads its images: inserted photos and page
// backgrounds are named by markers and their signed addresses asked for as
// each loads. A page the teacher adds during the lesson reaches the board
// as an operation naming only its background's asset; its address comes
// from reading the board again, as the page of the board's first read has.

import type { ApolloClient } from '@apollo/client';
import { renderPdfPage } from '@moravine/classroom-kit/board/pdf/shared';
import { defaultImageLoad } from '@moravine/classroom-kit/board/watch';
import { assetUrlResolver, backgroundUrlResolver, isPdfPageUrl } from '../lib/collab';
import { assetMarker, backgroundMarker, markedUrlResolver } from '../lib/collab/image-markers';

export interface BoardImageOptions {
  assetUrl: (assetId: string) => string;
  backgroundUrl: (pageId: string, assetId: string) => string;
  /** The background of a page of another board (a material tab of the stage). */
  tabBackgroundUrl: (boardId: string) => (pageId: string, assetId: string) => string;
  loadImage: (url: string, thumbHint?: string | null) => Promise<unknown>;
}

/** Loads what an address names: a PDF page drawn (small when a thumbnail will do), anything else as an image. */
export function boardImageLoader(resolve: (url: string) => Promise<string>): BoardImageOptions['loadImage'] {
  return async (url, thumbHint) => {
    const real = await resolve(url);
    return isPdfPageUrl(real) ? renderPdfPage(real, { thumb: thumbHint === 'thumb' }) : defaultImageLoad(real);
  };
}

const made = new WeakMap<ApolloClient, Map<string, BoardImageOptions>>();

export function boardImageOptions(client: ApolloClient, boardId: string): BoardImageOptions {
  let byBoard = made.get(client);
  if (!byBoard) made.set(client, (byBoard = new Map()));
  const had = byBoard.get(boardId);
  if (had) return had;
  const resolve = markedUrlResolver({
    asset: assetUrlResolver(client),
    background: (board, pageId, assetId) => backgroundUrlResolver(client, board)(pageId, assetId),
  });
  const o: BoardImageOptions = {
    assetUrl: assetMarker,
    backgroundUrl: (pageId, assetId) => backgroundMarker(boardId, pageId, assetId),
    tabBackgroundUrl: (tab) => (pageId, assetId) => backgroundMarker(tab, pageId, assetId),
    loadImage: boardImageLoader(resolve),
  };
  byBoard.set(boardId, o);
  return o;
}
