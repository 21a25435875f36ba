// Unsent board strokes left from lost connections. Queues of shared class
// boards whose lesson is known to be over can never be sent and are
// dropped; everything else is kept, including boards of sessions that are
// merely absent from today's list (a lesson past midnight is yesterday's).

import type { EntryState } from '../api';

interface DayLesson {
  entry: { state: EntryState; sessionId: string | null };
}

/** Which boards to keep, given the board-to-session map and today's lessons. */
export function unsentKeeper(lessons: readonly DayLesson[], boardSessions: Readonly<Record<string, string>>) {
  // An open lesson without a session id may be any session: keep them all.
  const anyOpen = lessons.some((l) => l.entry.state === 'OPEN' && !l.entry.sessionId);
  const open = new Set<string>();
  const ended = new Set<string>();
  for (const l of lessons) {
    const id = l.entry.sessionId;
    if (!id) continue;
    (l.entry.state === 'ENDED' ? ended : open).add(id);
  }
  return (boardId: string): boolean => {
    const session = boardSessions[boardId];
    if (session === undefined) return true; // own work
    if (anyOpen || open.has(session)) return true;
    return !ended.has(session);
  };
}

export interface UnsentDeps {
  boardSessions(): Record<string, string>;
  pruneQueued(keep: (boardId: string) => boolean): Promise<string[]>;
  pruneMirror(keep: (boardId: string) => boolean): Promise<string[]>;
}

/** Prunes both stores and answers whether a shared session board still holds strokes. */
export async function checkUnsent(lessons: readonly DayLesson[], deps: UnsentDeps): Promise<boolean> {
  const map = deps.boardSessions();
  const keep = unsentKeeper(lessons, map);
  const [queued, mirrored] = await Promise.all([
    deps.pruneQueued(keep).catch(() => [] as string[]),
    deps.pruneMirror(keep).catch(() => [] as string[]),
  ]);
  return [...queued, ...mirrored].some((b) => map[b] !== undefined);
}
