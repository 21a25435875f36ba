// Retiring a group board without losing what was drawn offline: the old
// connection keeps draining while the student is still a member, otherwise
// a flush-only connection takes the queued ops to the server.
// Imported as '@moravine/classroom-kit/room/drain'.

import type { BoardSync, SyncState } from '../board/sync';

export const GROUP_DRAIN_MS = 120_000;
/** Closes that mean a normal connection can no longer reach the group board. */
export const GROUP_GONE_CLOSE: ReadonlySet<number> = new Set([4403, 4404, 4412]);

export interface DrainTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(h: unknown): void;
}

/** Drain timers on the page's own clock. */
export const realTimers: DrainTimers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

/** Board id → the sync still draining a retired group board. */
const draining = new Map<string, BoardSync>();

export function groupBoardGone(code: number): boolean {
  return GROUP_GONE_CLOSE.has(code);
}

/**
 * Whether the student still belongs to `groupId`: true without a latest
 * reading (the room may be long gone), false only when the latest reading
 * puts the student in another group or none.
 */
export function stillMember(latest: { groupId?: string | null } | null | undefined, groupId: string): boolean {
  if (!latest) return true;
  return (latest.groupId ?? null) === groupId;
}

/**
 * Calls `finish` once: when `done` holds (checked at once and on every
 * change) or after `maxMs`.
 */
export function watchUntil(
  sync: BoardSync,
  done: (s: SyncState) => boolean,
  maxMs: number,
  timers: DrainTimers,
  finish: () => void,
): void {
  let over = false;
  let unsubscribe: (() => void) | null = null;
  let timer: unknown = null;
  const end = () => {
    if (over) return;
    over = true;
    unsubscribe?.();
    if (timer !== null) timers.clearTimeout(timer);
    finish();
  };
  unsubscribe = sync.subscribe(() => {
    if (done(sync.getState())) end();
  });
  timer = timers.setTimeout(end, maxMs);
  if (done(sync.getState())) end();
}

export interface RetireOptions {
  /** The student is still a member of the board's group. */
  member: boolean;
  /** Opens a flush-only sync of the board (not started). */
  flush: (boardId: string) => BoardSync;
  maxMs?: number;
  timers?: DrainTimers;
}

function goneClose(s: SyncState): boolean {
  return s.closed !== null && GROUP_GONE_CLOSE.has(s.closed.code);
}

function flushVia(boardId: string, o: RetireOptions): BoardSync {
  const f = o.flush(boardId);
  f.start();
  draining.set(boardId, f);
  watchUntil(f, (s) => s.status === 'closed', o.maxMs ?? GROUP_DRAIN_MS, o.timers ?? realTimers, () => {
    f.stop();
    if (draining.get(boardId) === f) draining.delete(boardId);
  });
  return f;
}

/** Retires a group board's sync; answers the flush-only sync it opened, or null. */
export function retireGroupSync(sync: BoardSync, o: RetireOptions): BoardSync | null {
  const id = sync.boardId;
  const st = sync.getState();
  if (st.pending === 0) {
    sync.stop();
    return null;
  }
  if (!o.member || goneClose(st)) {
    sync.stop();
    return flushVia(id, o);
  }
  // Still a member: late flushes are accepted on the same connection.
  draining.set(id, sync);
  watchUntil(sync, (s) => s.pending === 0 || s.status === 'closed', o.maxMs ?? GROUP_DRAIN_MS, o.timers ?? realTimers, () => {
    const replaced = draining.get(id) !== sync;
    if (!replaced) draining.delete(id);
    const last = sync.getState();
    sync.stop();
    if (!replaced && last.pending > 0 && goneClose(last)) flushVia(id, o);
  });
  return null;
}

/** Before the room opens a group board again: its draining connection hands over at once. */
export function takeOverGroupBoard(boardId: string): void {
  const s = draining.get(boardId);
  if (!s) return;
  draining.delete(boardId);
  s.stop();
}

/** Boards whose retired sync is still draining (for tests and diagnostics). */
export function drainingGroupBoards(): string[] {
  return [...draining.keys()];
}
