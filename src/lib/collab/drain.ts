// Sending, at start-up, what earlier runs left unsent: every board with ops
// in the web view's queue or only in the native mirror gets a connection of
// its own for at most two minutes, repeated at each start until empty.
// Nothing here drops ops: what the server refuses stays queued for a later
// connection, until the lesson's end or the home screen's pruning.

import type { QueueSummary } from '@moravine/classroom-kit/board/queue';
import type { BoardSync, SyncState } from '@moravine/classroom-kit/board/sync';
import { groupBoardGone, realTimers, watchUntil, type DrainTimers } from '@moravine/classroom-kit/room/drain';

export const STARTUP_DRAIN_MS = 120_000;
export const WORK_DRAIN_MS = 120_000;

export interface DrainDeps {
  /** What the web view's queue holds. */
  summary(): Promise<QueueSummary[]>;
  /** Boards the native mirror holds. */
  mirrored(): Promise<string[]>;
  /** The board's sync, not started; null (or a failure) skips the board until the next drain. */
  openSync(boardId: string): Promise<BoardSync | null>;
  /**
   * A flush-only sync for a board that the normal connection can no longer
   * reach (a group board the student has left).
   */
  flush?(boardId: string): BoardSync;
  timers?: DrainTimers;
}

const registry = new Map<string, BoardSync>();

function unreachable(s: SyncState): boolean {
  return s.closed !== null && groupBoardGone(s.closed.code);
}

function register(boardId: string, sync: BoardSync, maxMs: number, deps: DrainDeps, then: (last: SyncState) => void = () => {}): void {
  registry.set(boardId, sync);
  const done = (s: SyncState) => (s.status === 'online' && s.pending === 0) || s.status === 'closed';
  watchUntil(sync, done, maxMs, deps.timers ?? realTimers, () => {
    const last = sync.getState();
    sync.stop();
    if (registry.get(boardId) !== sync) return;
    registry.delete(boardId);
    then(last);
  });
  sync.start();
}

/** Starts a drain for every board with unsent ops that is not being drained; answers the boards started. */
export async function drainPendingBoards(deps: DrainDeps, maxMs = STARTUP_DRAIN_MS): Promise<string[]> {
  const [summary, mirrored] = await Promise.all([
    deps.summary().catch(() => [] as QueueSummary[]),
    deps.mirrored().catch(() => [] as string[]),
  ]);
  const ids = [...new Set([...summary.map((s) => s.boardId), ...mirrored])];
  const started: string[] = [];
  for (const id of ids) {
    if (registry.has(id)) continue;
    let sync: BoardSync | null;
    try {
      sync = await deps.openSync(id);
    } catch {
      sync = null;
    }
    if (!sync || registry.has(id)) continue;
    started.push(id);
    register(id, sync, maxMs, deps, (last) => {
      // A flush-only connection may still deliver; if it is refused too, the
      // ops wait in the queue for a later connection.
      if (!unreachable(last) || last.pending === 0 || !deps.flush) return;
      register(id, deps.flush(id), maxMs, deps);
    });
  }
  return started;
}

/** Stops the start-up drain of a board before the room opens its own connection to it. */
export function stopDraining(boardId: string): void {
  const s = registry.get(boardId);
  if (!s) return;
  registry.delete(boardId);
  s.stop();
}

export function drainingBoards(): string[] {
  return [...registry.keys()];
}

/** Board id → pages still being sent (at least 1), for the saved-works screen. */
export function localPendingPages(summary: QueueSummary[]): Map<string, number> {
  return new Map(summary.map((s) => [s.boardId, Math.max(1, s.pageIds.length)]));
}
