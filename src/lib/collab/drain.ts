// Sending, at start-up, what earlier runs left unsent: every board with ops
// in the web view's queue or only in the native mirror gets a connection of
// its own for at most two minutes, repeated at each start until empty.

import type { QueueSummary } from '@moravine/classroom-kit/board/queue';
import { REFUSED_CLOSE, type BoardSync, type SyncState } from '@moravine/classroom-kit/board/sync';
import { realTimers, watchUntil, type DrainTimers } from '@moravine/classroom-kit/room/drain';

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
   * A flush-only sync for a board whose normal connection was refused while
   * it kept its ops (a group board the student has left).
   */
  flush?(boardId: string): BoardSync;
  timers?: DrainTimers;
  warn?(message: string): void;
}

const registry = new Map<string, BoardSync>();

function refused(s: SyncState): boolean {
  return s.closed !== null && REFUSED_CLOSE.has(s.closed.code);
}

function register(boardId: string, sync: BoardSync, maxMs: number, deps: DrainDeps, then: (last: SyncState) => void): void {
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
      // Kept after a refusal: a flush-only connection may still deliver; if
      // it is refused as well, the ops can never land and are dropped.
      if (!refused(last) || last.pending === 0 || !deps.flush) return;
      const flushSync = deps.flush(id);
      register(id, flushSync, maxMs, deps, (f) => {
        if (!refused(f) || f.pending === 0) return;
        flushSync.dropQueue();
        (deps.warn ?? console.warn)(
          `board ${id}: the server refuses its unsent ops for good (close ${f.closed!.code}); ${f.pending} op(s) dropped`,
        );
      });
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
