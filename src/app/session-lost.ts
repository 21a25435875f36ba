// The single road out of a lost session: one loss at a time, the first
// reason wins, every step runs even when an earlier one failed, and the
// machine is given back (focus locks released) before the screen changes.

import type { ApolloClient } from '@apollo/client';
import { ME } from '../api';
import { setToken } from '../lib/shell';
import { endedReason, type SignedOut } from '../lib/signed-out';
import { TokenEraser } from '../lib/token-eraser';
import { setSessionLostHandler } from './apollo';

export interface SessionLostDeps {
  /** The sign-in store: its held reason, reset, and setting a reason (which also writes the note). */
  signIn: { heldReason(): SignedOut | null; reset(): void; setReason(r: SignedOut): void };
  /** The join-link store. */
  joinLink: { enteredByLink(): boolean; recordEnded(reason: SignedOut, atIso: string): void };
  /** `me.scopeSessionId` of the cached ClassroomMe answer: undefined when the cache holds no `me`. */
  cachedScopeSessionId(): string | null | undefined;
  unlockAll(): Promise<void>;
  tokens: TokenEraser;
  clearCache(): Promise<void>;
  toSignIn(): void;
  toJoin(): void;
  now(): number;
  /** Where failed steps are reported. */
  warn(step: string, error: unknown): void;
}

/** The reason the flow acts on, from the held one, the reported one and the kind of session. */
export function lostReason(held: SignedOut | null, reported: SignedOut | null, linkSession: boolean): SignedOut {
  const r = held ?? reported ?? 'EXPIRED';
  // Someone who came through a join link has no password to sign in again with.
  return r === 'EXPIRED' && linkSession ? 'SESSION_ENDED' : r;
}

export function createSessionLostFlow(d: SessionLostDeps): (reported: SignedOut | null) => Promise<void> {
  let busy = false;
  const step = async (name: string, f: () => unknown) => {
    try {
      await f();
    } catch (e) {
      d.warn(name, e);
    }
  };
  return async (reported) => {
    if (busy) return;
    busy = true;
    try {
      const scope = d.cachedScopeSessionId();
      const link = scope === undefined ? d.joinLink.enteredByLink() : !!scope;
      const reason = lostReason(d.signIn.heldReason(), reported, link);
      const ended = endedReason(reason);
      await step('reset', () => d.signIn.reset());
      if (ended) await step('record', () => d.joinLink.recordEnded(reason, new Date(d.now()).toISOString()));
      else await step('reason', () => d.signIn.setReason(reason));
      await step('unlock', () => d.unlockAll());
      // A failed delete keeps being retried by the eraser; the screen still changes.
      await step('token', () => d.tokens.erase());
      await step('cache', () => d.clearCache());
      await step('navigate', () => (ended ? d.toJoin() : d.toSignIn()));
    } finally {
      busy = false;
    }
  };
}

/** What the flow needs of the stores that hold sign-in and join-link state. */
export type SessionLostStores = Pick<SessionLostDeps, 'signIn' | 'joinLink' | 'unlockAll'>;

/** `me.scopeSessionId` as the cache holds it; undefined when it holds no `me`. */
export function scopeSessionIdOf(client: ApolloClient): string | null | undefined {
  try {
    const data = client.cache.readQuery({ query: ME });
    return data?.me ? (data.me.scopeSessionId ?? null) : undefined;
  } catch {
    return undefined;
  }
}

/** Installs the page's session-lost flow (once, at start-up). */
export function installSessionLostHandler(
  client: ApolloClient,
  toSignIn: () => void,
  toJoin: () => void,
  stores: SessionLostStores,
  tokens: TokenEraser = new TokenEraser(
    () => setToken(null),
    (e, attempt) => console.error(`session token not deleted (attempt ${attempt}); trying again`, e),
  ),
): void {
  const flow = createSessionLostFlow({
    ...stores,
    cachedScopeSessionId: () => scopeSessionIdOf(client),
    tokens,
    clearCache: () => client.clearStore().then(() => undefined),
    toSignIn,
    toJoin,
    now: Date.now,
    warn: (step, e) => console.error(`session-lost step ${step} failed`, e),
  });
  setSessionLostHandler((reason) => void flow(reason));
}
