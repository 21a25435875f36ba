// Which lesson session each shared class board belongs to, so that queues
// of lessons that are over can be pruned. The student's own work boards are
// never recorded.

import type { KeyValueStorage } from '../secrets';

export const BOARD_SESSIONS_KEY = 'moravine-board-sessions';

const pageStorage = (): KeyValueStorage => globalThis.localStorage;

/** Board id → session id; an unreadable value reads as empty. */
export function boardSessions(storage: KeyValueStorage = pageStorage()): Record<string, string> {
  try {
    const v: unknown = JSON.parse(storage.getItem(BOARD_SESSIONS_KEY) ?? '{}');
    if (typeof v !== 'object' || v === null || Array.isArray(v)) return {};
    const out: Record<string, string> = {};
    for (const [k, s] of Object.entries(v)) if (typeof s === 'string') out[k] = s;
    return out;
  } catch {
    return {};
  }
}

export function rememberBoardSession(boardId: string, sessionId: string, storage: KeyValueStorage = pageStorage()): void {
  try {
    const all = boardSessions(storage);
    if (all[boardId] === sessionId) return;
    all[boardId] = sessionId;
    storage.setItem(BOARD_SESSIONS_KEY, JSON.stringify(all));
  } catch {
    /* a failed write only costs a later prune */
  }
}
