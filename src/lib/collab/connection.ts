// Where a board's sync connects and reads: the collab endpoints of the
// build, or any other (a test school server).

import type { SocketFactory } from '@moravine/classroom-kit/board/sync';
import type { CollabFetchers } from '@moravine/classroom-kit/board/watch';
import { COLLAB_URL } from '../shell';
import { collabSocketProtocols } from './flush';
import { fetchCollabBytes, opsPath, snapshotPath, type CollabHttpDeps } from './http';

export interface CollabConnection {
  /** The board-sync WebSocket. */
  url: string;
  protocols(): string[] | Promise<string[]>;
  fetchers: CollabFetchers;
  /** The platform's WebSocket when absent. */
  socket?: SocketFactory;
}

/** Ops and snapshots of any board over the board HTTP endpoints. */
export function collabFetchers(deps?: CollabHttpDeps): CollabFetchers {
  return {
    fetchOps: (boardId, since, limit, pageId) => fetchCollabBytes(opsPath(boardId, since, limit, pageId), deps),
    fetchSnapshot: (boardId, pageId) => fetchCollabBytes(snapshotPath(boardId, pageId), deps),
  };
}

export function appConnection(): CollabConnection {
  return { url: COLLAB_URL, protocols: collabSocketProtocols, fetchers: collabFetchers() };
}
