// The session read behind every guarded route and the housekeeping of a
// lost session (ended join mark, token, the reason the sign-in screen shows).

import { createContext, useContext, useEffect, useRef } from 'react';
import type { SignedOut } from '../../lib/signed-out';
import {
  lostSessionSteps,
  loggedOutPathOf,
  sessionStateOf,
  type SessionRead,
  type SessionReply,
  type SessionState,
} from '../route-gates';

export interface SessionMe {
  scopeSessionId?: string | null;
  school?: { code: string; name: string };
}

export interface SessionQuery extends SessionRead {
  data?: SessionReply & { me: SessionMe | null };
  refetch(): unknown;
}

/** The stores a session read touches; the router takes them so tests can drive it. */
export interface SessionSource {
  /** The `ClassroomMe` query, cache-first. */
  useSessionQuery(): SessionQuery;
  joinLink: { hasEndedMark(): boolean; markEnded(reason: SignedOut, atIso: string): void };
  getToken(): Promise<string | null>;
  setToken(token: string | null): Promise<void>;
  storedReason(): string | null;
  storeReason(reason: SignedOut): void;
  returnAddress: { get(): string | null; set(path: string): void; clear(): void };
}

const SessionContext = createContext<SessionSource | null>(null);
export const SessionProvider = SessionContext.Provider;

export function useSessionSource(): SessionSource {
  const s = useContext(SessionContext);
  if (!s) throw new Error('useSession outside the app router');
  return s;
}

/** Where a lost session sends the student. */
export function loggedOutPath(reply: SessionReply | undefined, joinLink?: SessionSource['joinLink']): string {
  return loggedOutPathOf(reply, joinLink?.hasEndedMark() ?? false);
}

export interface Session {
  state: SessionState;
  query: SessionQuery;
  me: SessionMe | null;
  loggedOut: string;
}

const cleaned = new WeakSet<SessionReply>();

export function useSession(): Session {
  const src = useSessionSource();
  const query = src.useSessionQuery();
  const state = sessionStateOf(query);
  const reply = state === 'none' ? query.data : undefined;
  useEffect(() => {
    // One clean-up per reply, however many guarded screens read it.
    if (!reply || cleaned.has(reply)) return;
    cleaned.add(reply);
    const joinHasEnded = src.joinLink.hasEndedMark();
    void src
      .getToken()
      .catch(() => null)
      .then(async (token) => {
        const steps = lostSessionSteps({ reply, joinHasEnded, tokenHeld: !!token, storedReason: src.storedReason() });
        if (steps.markEnded) src.joinLink.markEnded(steps.markEnded, '');
        if (steps.storeReason) src.storeReason(steps.storeReason);
        if (steps.deleteToken) await src.setToken(null);
      })
      .catch((e: unknown) => console.error('[session] clean-up after a lost session failed', e));
  }, [reply, src]);
  return {
    state,
    query,
    me: query.data?.me ?? null,
    loggedOut: loggedOutPath(query.data, src.joinLink),
  };
}

/** The session read of a guarded route; with no session the path is kept to come back to. */
export function useSignedIn(path: string): Session {
  const session = useSession();
  const { returnAddress } = useSessionSource();
  const none = session.state === 'none';
  // Once per mount: while the redirect runs this route still renders with the new address.
  const kept = useRef(false);
  useEffect(() => {
    if (!none || kept.current) return;
    kept.current = true;
    returnAddress.set(path);
  }, [none, path, returnAddress]);
  return session;
}
