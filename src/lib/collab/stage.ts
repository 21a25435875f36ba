// The class board's stage as the kit's stage controller reads it: the tabs
// over GraphQL, sub-boards opened with their own sync, slide pictures of
// solution pages, and the next pages' pictures loaded ahead so that a
// source switch shows its page at once.

import type { ApolloClient } from '@apollo/client';
import type { QueueStore } from '@moravine/classroom-kit/board/queue';
import { BOARD, BOARD_TABS, type MaterialTabFieldsFragment } from '../../api';
import { boardInitOf, createBoardSync, msOf, readBoard } from './board';
import { appConnection, type CollabConnection } from './connection';
import { prefetchPdfPage } from '@moravine/classroom-kit/board/pdf/shared';
import { isPdfPageUrl } from './pdf-url';
import type { FileKind, MediaKind, StageBackend, StageMedia, StageTab } from './types';

export const PRELOAD_MAX = 40;

const FILE_KINDS: Partial<Record<string, FileKind>> = { PPTX: 'pptx', PPT: 'ppt', PDF: 'pdf', PNG: 'png', JPG: 'jpg' };
const MEDIA_KINDS: Partial<Record<string, MediaKind>> = { AUDIO: 'audio', YOUTUBE: 'youtube', WEB: 'web' };

export function stageTabOf(t: MaterialTabFieldsFragment): StageTab {
  const m = t.material;
  const mediaKind = m ? MEDIA_KINDS[m.kind] : undefined;
  const media: StageMedia | undefined =
    m && mediaKind
      ? {
          kind: mediaKind,
          materialId: m.id,
          sourceUrl: m.sourceUrl ?? null,
          mediaUrl: m.mediaUrl ?? null,
          durationMs: m.durationMs,
          playback: t.playback
            ? { state: t.playback.state === 'PLAYING' ? 'PLAYING' : 'PAUSED', positionMs: t.playback.positionMs, atMs: msOf(t.playback.at), seq: t.playback.seq }
            : null,
        }
      : undefined;
  return {
    boardId: t.boardId,
    kind: t.kind === 'SCREEN' ? 'screen' : 'material',
    tabIdx: t.tabIdx,
    title: t.title,
    fileKind: (m && FILE_KINDS[m.kind]) ?? null,
    converting: m?.status === 'CONVERTING' || m?.status === 'UPLOADING',
    sourcePageCount: t.sourcePageCount,
    hidden: t.hidden,
    currentPageId: t.currentPageId ?? null,
    headSeq: t.headSeq,
    ...(media ? { media } : {}),
    deleted: !!m?.deletedAt,
  };
}

/** Images kept loaded by URL, the oldest dropped first beyond `max`. */
export class PreloadedImages<I = unknown> {
  private readonly images = new Map<string, I>();

  constructor(
    private readonly load: (url: string) => I,
    private readonly max = PRELOAD_MAX,
  ) {}

  add(url: string): void {
    if (this.images.has(url)) return;
    this.images.set(url, this.load(url));
    while (this.images.size > this.max) this.images.delete(this.images.keys().next().value!);
  }

  urls(): string[] {
    return [...this.images.keys()];
  }
}

function imageElement(url: string): unknown {
  if (typeof Image === 'undefined') return null;
  const img = new Image();
  img.crossOrigin = 'anonymous';
  img.decoding = 'async';
  img.src = url;
  return img;
}

export interface StageBackendDeps {
  conn?: CollabConnection;
  /** The sub-board's durable queue; the board queue of this device when absent. */
  queue?: (boardId: string) => QueueStore;
  /** Loads one page picture that the map keeps. */
  image?: (url: string) => unknown;
  /** Draws a PDF page ahead; the kit's PDF page cache unless given. */
  prefetchPdf?: (url: string) => void;
}

export function stageBackendFor(client: ApolloClient, mainId: string, deps: StageBackendDeps = {}): StageBackend & { preloaded: PreloadedImages } {
  const conn = deps.conn ?? appConnection();
  const preloaded = new PreloadedImages(deps.image ?? imageElement);
  // Tab → the current page of its last prefetch.
  const prefetched = new Map<string, string | null>();

  const preload = (url: string | null | undefined) => {
    if (!url) return;
    if (isPdfPageUrl(url)) (deps.prefetchPdf ?? prefetchPdfPage)(url);
    else preloaded.add(url);
  };

  async function prefetchTab(tab: StageTab): Promise<void> {
    const board = await readBoard(client, tab.boardId);
    if (!board) {
      prefetched.delete(tab.boardId);
      return;
    }
    const pages = board.pages.filter((p) => p.deletedSeq === 0).sort((a, b) => a.idx - b.idx);
    const at = Math.max(0, pages.findIndex((p) => p.id === tab.currentPageId));
    for (const p of pages.slice(at, at + 2)) preload(p.backgroundUrl);
  }

  return {
    preloaded,
    async loadTabs() {
      const r = await client.query({ query: BOARD_TABS, variables: { id: mainId }, fetchPolicy: 'network-only' });
      return (r.data?.board.tabs ?? []).filter((t) => !t.removed).map(stageTabOf);
    },
    async openBoard(boardId, stageBaseSeq) {
      const board = await readBoard(client, boardId);
      if (!board) throw new Error('board');
      return { sync: createBoardSync(board, deps.queue?.(boardId), stageBaseSeq, conn), initial: boardInitOf(board) };
    },
    async linkThumb(pageId) {
      try {
        // Around the cache both ways: the addresses in it expire.
        const r = await client.query({ query: BOARD, variables: { id: mainId }, fetchPolicy: 'no-cache' });
        return r.data?.board.pages.find((p) => p.id === pageId)?.link?.thumbnailUrl ?? null;
      } catch {
        return null;
      }
    },
    prefetch(tabs) {
      for (const tab of tabs) {
        if (tab.kind !== 'material' || tab.converting || tab.deleted || tab.media) continue;
        if (prefetched.has(tab.boardId) && prefetched.get(tab.boardId) === tab.currentPageId) continue;
        prefetched.set(tab.boardId, tab.currentPageId);
        void prefetchTab(tab).catch(() => prefetched.delete(tab.boardId));
      }
    },
  };
}
