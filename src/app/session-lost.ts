// The single road out of a lost session: one loss at a time, the first
// reason wins, every step runs even when an earlier one failed, and the
// machine is given back (focus locks released) before the screen changes.

import { endedReason, type SignedOut } from '../lib/signed-out';
import type { TokenEraser } from '../lib/token-eraser';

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
