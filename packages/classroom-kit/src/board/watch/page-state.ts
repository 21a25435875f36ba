// A page rebuilt on this device without a live connection: its snapshot,
// then the ops after it, page by page. Used for thumbnails of saved work.

import { fromBinary } from '@bufbuild/protobuf';
import { GetOpsResponseSchema, PageSnapshotSchema } from '../../generated/moravine/collab/v1/collab_pb';
import { fetchPage } from '../engine/loader';
import { backgroundFromName, type Background } from '../model/background';
import type { PageState } from '../model/types';

/** The board's two HTTP reads, for any board (protobuf bytes). */
export interface CollabFetchers {
  fetchOps(boardId: string, since: number, limit: number, pageId?: string): Promise<Uint8Array>;
  fetchSnapshot(boardId: string, pageId: string): Promise<Uint8Array>;
}

/**
 * The page at the server's head, read to its end round after round: a long
 * lesson's page can hold far more ops than a live board waits for. A server
 * that says "more" without sending a newer op fails the load
 * (`CatchUpIncomplete`): a thumbnail missing ops would look like lost work.
 */
export function loadPageState(
  fetchers: CollabFetchers,
  boardId: string,
  pageId: string,
  background?: Background | string | null,
): Promise<PageState> {
  return fetchPage(
    {
      loadSnapshot: async (p) => fromBinary(PageSnapshotSchema, await fetchers.fetchSnapshot(boardId, p)),
      loadOps: async (since, limit, p) => fromBinary(GetOpsResponseSchema, await fetchers.fetchOps(boardId, since, limit, p)),
      now: () => Date.now(),
      noteOwner: () => {},
    },
    pageId,
    { bgKey: null, background: background ? backgroundFromName(background) : undefined },
    Infinity,
  );
}
