// The lobby's re-check: the server may close a waiting entry without telling
// the student (lock notices go to staff only), so the lobby reads the entry
// every few seconds and recovers.

import { useEffect, useRef } from 'react';
import type { ApolloClient } from '@apollo/client';
import { ROOM_ENTRY, type ClassroomRoomEntryQuery } from '../api';
import { errorReason } from '../lib/errors';
import type { Step } from './entry-steps';

export const LOBBY_RECHECK_MS = 5_000;

const GONE_REASONS = new Set(['ROOM_FORBIDDEN', 'LINK_INVALID', 'LINK_REVOKED', 'SCOPE_SESSION_MISMATCH']);

export type Verdict = 'gone' | 'closed' | 'waiting';

type Entry = ClassroomRoomEntryQuery['roomEntry'];
export type EntryRead = { entry: Entry | undefined } | { error: unknown };

/** A read of the entry: gone from the session, closed silently, or still waiting. */
export function recheckVerdict(read: EntryRead): Verdict {
  if ('error' in read) return GONE_REASONS.has(errorReason(read.error) ?? '') ? 'gone' : 'waiting';
  const e = read.entry;
  // A missing answer says nothing; an answer without an entry says gone.
  if (e === undefined) return 'waiting';
  if (e === null) return 'gone';
  if (e.session && (e.session.roomLocked || e.session.waitingCount === 0)) return 'closed';
  return 'waiting';
}

/** The ask-again answer counts as definite when the server said something about the entry. */
export function definiteStep(s: Step): boolean {
  return s.step !== 'error';
}

export interface RecheckDeps {
  read(): Promise<EntryRead>;
  /** Asks again with lobbyIfNeeded false; lobbyNeeded already reads as blocked ROOM_LOCKED. */
  askAgain(): Promise<Step>;
  hidden(): boolean;
  onGone(): void;
  onAsked(step: Step): void;
}

/** One re-check loop for one entry. */
export class LobbyRecheck {
  private running = false;
  private stopped = false;
  private asked = false;

  constructor(private readonly deps: RecheckDeps) {}

  stop(): void {
    this.stopped = true;
  }

  async tick(): Promise<void> {
    if (this.stopped || this.running || this.deps.hidden()) return;
    this.running = true;
    try {
      const verdict = recheckVerdict(await this.deps.read());
      if (this.stopped) return;
      if (verdict === 'gone') {
        this.stopped = true;
        this.deps.onGone();
        return;
      }
      if (verdict === 'closed' && !this.asked) {
        const step = await this.deps.askAgain();
        if (this.stopped) return;
        // Only a definite answer uses up the one extra ask: after a network
        // or server failure the next tick asks again.
        if (definiteStep(step)) {
          this.asked = true;
          this.deps.onAsked(step);
        }
      }
    } catch {
      // Still waiting.
    } finally {
      this.running = false;
    }
  }
}

export interface LobbyGoneTarget {
  subjectId: string;
  sessionId?: string;
  entryId: string;
}

export function useLobbyGone(
  client: ApolloClient,
  active: boolean,
  target: LobbyGoneTarget | null,
  onGone: () => void,
  onExpired: (step: Step) => void,
  askAgain: () => Promise<Step>,
): void {
  const latest = useRef({ onGone, onExpired, askAgain });
  latest.current = { onGone, onExpired, askAgain };
  const subjectId = target?.subjectId;
  const sessionId = target?.sessionId;
  const entryId = target?.entryId;
  useEffect(() => {
    if (!active || !subjectId || !entryId) return;
    const loop = new LobbyRecheck({
      read: () =>
        client
          .query({ query: ROOM_ENTRY, variables: { subjectId, ...(sessionId ? { sessionId } : {}) }, fetchPolicy: 'network-only' })
          .then(
            (r): EntryRead => ({ entry: r.data ? r.data.roomEntry : undefined }),
            (error: unknown) => ({ error }),
          ),
      askAgain: () => latest.current.askAgain(),
      hidden: () => typeof document !== 'undefined' && document.visibilityState === 'hidden',
      onGone: () => latest.current.onGone(),
      onAsked: (s) => latest.current.onExpired(s),
    });
    const timer = setInterval(() => void loop.tick(), LOBBY_RECHECK_MS);
    return () => {
      loop.stop();
      clearInterval(timer);
    };
  }, [client, active, subjectId, sessionId, entryId]);
}
