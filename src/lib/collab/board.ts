// A board as read over GraphQL, turned into what board sync and the engine
// start from, and the sync of such a board.

import type { ApolloClient } from '@apollo/client';
import type { BoardInit } from '@moravine/classroom-kit/board/init';
import { backgroundFromName } from '@moravine/classroom-kit/board/model';
import { queueSummary, type QueueStore } from '@moravine/classroom-kit/board/queue';
import { BoardSync, type StageInfo } from '@moravine/classroom-kit/board/sync';
import { SubjectFamily } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { BOARD, type BoardFieldsFragment } from '../../api';
import { mirroredBoards } from '../op-mirror';
import { appConnection, type CollabConnection } from './connection';
import { drainPendingBoards, STARTUP_DRAIN_MS } from './drain';
import { boardQueue, createFlushSync } from './flush';

/** ISO text to ms; null when absent or unreadable. */
export function msOf(iso: string | null | undefined): number | null {
  if (!iso) return null;
  const t = Date.parse(iso);
  return Number.isFinite(t) ? t : null;
}

export function boardInitOf(b: BoardFieldsFragment): BoardInit {
  const serverNow = msOf(b.serverNow);
  return {
    id: b.id,
    pages: b.pages.map((p) => ({
      id: p.id,
      idx: p.idx,
      deleted: p.deletedSeq !== 0,
      thumbnailUrl: p.thumbnailUrl,
      assigned: p.assigned,
      title: p.title,
      backgroundUrl: p.backgroundUrl,
      background: backgroundFromName(p.background),
      broadcastId: p.broadcastId,
      dueAtMs: msOf(p.dueAt),
      doneAtMs: msOf(p.workDoneAt),
      doneLate: p.workDoneLate,
      sourceIdx: p.sourceIdx,
      shareId: p.shareId,
      link: p.link ? { boardId: p.link.boardId, pageId: p.link.pageId, sourceIdx: p.link.sourceIdx, thumb: p.link.thumbnailUrl } : null,
    })),
    ...(serverNow !== null ? { serverNow } : {}),
    currentPageId: b.currentPageId,
    perm: { writers: [...b.writers], auto: b.writersAuto, stage: b.stageAccountId ?? '', version: b.permissionVersion },
    closed: b.closedAt !== null && b.closedAt !== '',
  };
}

/** GraphQL carries no stage sequence: 0 until the sync server tells. */
export function stageInfoOf(b: BoardFieldsFragment): StageInfo | null {
  const s = b.stage;
  if (!s) return null;
  return { boardId: s.boardId ?? '', shareId: s.shareId ?? '', shareUid: s.sharerId ?? '', byUid: s.changedBy ?? '', seq: 0, frame: null };
}

function familyOfName(name: string | null): SubjectFamily | null {
  if (!name) return null;
  const v = (SubjectFamily as unknown as Record<string, number>)[name];
  return typeof v === 'number' && v !== SubjectFamily.UNSPECIFIED ? (v as SubjectFamily) : null;
}

/** The sync of a board read over GraphQL; not started. */
export function createBoardSync(
  board: BoardFieldsFragment,
  queue?: QueueStore,
  stageBaseSeq?: () => number,
  conn: CollabConnection = appConnection(),
): BoardSync {
  const init = boardInitOf(board);
  const id = board.id;
  return new BoardSync({
    boardId: id,
    url: conn.url,
    protocols: conn.protocols,
    fetchOps: (since, limit, pageId) => conn.fetchers.fetchOps(id, since, limit, pageId),
    fetchSnapshot: (pageId) => conn.fetchers.fetchSnapshot(id, pageId),
    ...(conn.socket ? { socket: conn.socket } : {}),
    initial: {
      perm: init.perm,
      closed: init.closed,
      currentPageId: init.currentPageId ?? '',
      isTeacher: false,
      headSeq: board.headSeq,
      hidden: !board.visible,
      viewLocked: board.followTeacher,
      options: {
        showAuthors: board.showAuthors,
        spotlightSound: board.spotlightSound,
        readAloud: board.readAloud,
        mathFamily: familyOfName(board.mathFamily),
      },
      stage: stageInfoOf(board),
    },
    stageBaseSeq,
    queue: queue ?? boardQueue(id),
  });
}

/** Reads a board over GraphQL, from the network; null when the read fails or is empty. */
export async function readBoard(client: ApolloClient, id: string): Promise<BoardFieldsFragment | null> {
  try {
    const r = await client.query({ query: BOARD, variables: { id }, fetchPolicy: 'network-only' });
    return r.data?.board ?? null;
  } catch {
    return null;
  }
}

/** The start-up drain: every board with unsent ops, at most `maxMs` each. */
export function flushPendingWork(client: ApolloClient, maxMs = STARTUP_DRAIN_MS): Promise<string[]> {
  return drainPendingBoards(
    {
      summary: () => queueSummary(),
      mirrored: () => mirroredBoards(),
      openSync: async (id) => {
        const b = await readBoard(client, id);
        return b ? createBoardSync(b) : null;
      },
      flush: createFlushSync,
    },
    maxMs,
  );
}
