// The small backends the kit's boards take, over GraphQL. Signed addresses
// of the object store expire, so every adapter that answers one asks the
// server again ("network only") rather than trusting a cached answer. Their
// failures are short texts the kit treats as "image missing" or "retry
// later"; none is shown to the student as it is.

import type { ApolloClient } from '@apollo/client';
import { MemoryQueue } from '@moravine/classroom-kit/board/queue';
import type { BoardSync } from '@moravine/classroom-kit/board/sync';
import { COMPLETE_BOARD_UPLOAD, DELETE_MATH_TEMPLATE, MARK_WORK_DONE, MY_MATH_TEMPLATES, SAVE_MATH_TEMPLATE } from '../../api';
import { boardInitOf, createBoardSync, msOf, readBoard } from './board';
import { appConnection, type CollabConnection } from './connection';
import type { MathTemplate, MathTemplateBackend, OpenedTab, WorkDoneResult } from './types';

/** Asset id → its viewing address; the completion query answers it for any viewer of the board. */
export function assetUrlResolver(client: ApolloClient): (assetId: string) => Promise<string> {
  return async (assetId) => {
    const r = await client.query({ query: COMPLETE_BOARD_UPLOAD, variables: { assetId }, fetchPolicy: 'network-only' });
    const url = r.data?.completeBoardUpload;
    if (!url) throw new Error('asset');
    return url;
  };
}

/** (page, asset) → the page's background address on that board, else the asset's own. */
export function backgroundUrlResolver(client: ApolloClient, boardId: string): (pageId: string, assetId: string) => Promise<string> {
  const asset = assetUrlResolver(client);
  return async (pageId, assetId) => {
    const board = await readBoard(client, boardId);
    const url = board?.pages.find((p) => p.id === pageId)?.backgroundUrl;
    if (url) return url;
    if (!assetId) throw new Error('background');
    return asset(assetId);
  };
}

/** The background resolver of a stage sub-board. */
export function tabBackgroundUrlFor(client: ApolloClient): (boardId: string) => (pageId: string, assetId: string) => Promise<string> {
  return (boardId) => backgroundUrlResolver(client, boardId);
}

/**
 * A board opened read-only (a saved work, a classmate's work on show): its
 * sync over a memory queue, since a viewer sends nothing, already started.
 */
export function workViewer(client: ApolloClient, conn: CollabConnection = appConnection()): (boardId: string) => Promise<OpenedTab> {
  return async (boardId) => {
    const board = await readBoard(client, boardId);
    if (!board) throw new Error('board');
    const sync = createBoardSync(board, new MemoryQueue(), undefined, conn);
    sync.start();
    return { sync, initial: boardInitOf(board) };
  };
}

export function closeWorkViewer(sync: BoardSync): void {
  sync.stop();
}

export function markWorkDoneFor(client: ApolloClient, now: () => number = Date.now): (broadcastId: string, done: boolean) => Promise<WorkDoneResult> {
  return async (broadcastId, done) => {
    const r = await client.mutate({ mutation: MARK_WORK_DONE, variables: { broadcastId, done } });
    const a = r.data?.markWorkDone;
    if (!a) throw new Error('markWorkDone');
    return { done: a.done, doneAtMs: msOf(a.doneAt), late: a.late, serverNowMs: msOf(a.serverNow) ?? now() };
  };
}

const templateOf = (t: MathTemplate): MathTemplate => ({ id: t.id, name: t.name, shortcut: t.shortcut ?? null, latex: t.latex });

export function mathTemplateBackendFor(client: ApolloClient): MathTemplateBackend {
  return {
    async list() {
      const r = await client.query({ query: MY_MATH_TEMPLATES, fetchPolicy: 'network-only' });
      return (r.data?.myMathTemplates ?? []).map(templateOf);
    },
    async save(t) {
      const r = await client.mutate({
        mutation: SAVE_MATH_TEMPLATE,
        variables: { input: { id: t.id ?? null, name: t.name, shortcut: t.shortcut ?? null, latex: t.latex } },
      });
      const a = r.data?.saveMathTemplate;
      if (a?.ok && a.template) return { ok: true, template: templateOf(a.template) };
      return { ok: false, reason: a?.reason ?? 'FAIL' };
    },
    async remove(id) {
      const r = await client.mutate({ mutation: DELETE_MATH_TEMPLATE, variables: { id } });
      return r.data?.deleteMathTemplate === true;
    },
  };
}
