// Dropping queued ops of class boards whose lesson is over: the server would
// refuse them for good. Own work boards are never pruned (their ops are
// still accepted after the lesson and the start-up drain sends them).

import { pruneQueued } from '@moravine/classroom-kit/board/queue';
import { pruneMirror } from '../op-mirror';
import { boardSessions } from './sessions';

export const KEEP_ALL_SESSIONS = '*';
export const UNSENT_RECHECK_MS = 2_000;
export const UNSENT_WARNING = 'Bạn còn nét vẽ lúc mất mạng chưa gửi lên bảng — vào lớp đang học để gửi.';

export interface DayLesson {
  entry: { state: string; sessionId: string | null };
}

/** Sessions of the day's lessons that are not over; "*" when a lesson is open without a session id yet. */
export function liveSessionsOf(lessons: readonly DayLesson[]): Set<string> {
  const live = new Set<string>();
  for (const l of lessons) {
    if (l.entry.state === 'OPEN' && !l.entry.sessionId) live.add(KEEP_ALL_SESSIONS);
    if (l.entry.sessionId && l.entry.state !== 'ENDED') live.add(l.entry.sessionId);
  }
  return live;
}

/** Keeps every board that is not a recorded class board, and class boards of live sessions. */
export function keepRuleOf(recorded: Readonly<Record<string, string>>, live: ReadonlySet<string>): (boardId: string) => boolean {
  return (boardId) => {
    const session = recorded[boardId];
    if (session === undefined) return true;
    return live.has(KEEP_ALL_SESSIONS) || live.has(session);
  };
}

export interface PruneDeps {
  recorded(): Record<string, string>;
  pruneQueued(keep: (b: string) => boolean): Promise<string[]>;
  pruneMirror(keep: (b: string) => boolean): Promise<string[]>;
}

const defaultDeps: PruneDeps = {
  recorded: () => boardSessions(),
  pruneQueued: (keep) => pruneQueued(keep),
  pruneMirror: (keep) => pruneMirror(keep).catch(() => []),
};

/**
 * Prunes after the day's lessons were read; answers the recorded class
 * boards that still hold unsent ops (the home screen warns about them).
 */
export async function pruneEndedLessons(lessons: readonly DayLesson[], deps: PruneDeps = defaultDeps): Promise<string[]> {
  const recorded = deps.recorded();
  const keep = keepRuleOf(recorded, liveSessionsOf(lessons));
  const [a, b] = await Promise.all([deps.pruneQueued(keep).catch(() => []), deps.pruneMirror(keep).catch(() => [])]);
  return [...new Set([...a, ...b])].filter((id) => recorded[id] !== undefined);
}
