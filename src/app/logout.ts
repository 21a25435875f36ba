// Signing out. It never fails on this device: the server is told when it
// can be reached, and every local step runs whatever the one before did.
// The token goes through the eraser, so a delete that failed is retried
// and the device is not signed out until it succeeds.

import { useCallback, useRef, useState } from 'react';
import { useApolloClient } from '@apollo/client/react';
import { useNavigate } from '@tanstack/react-router';
import { realTimers, settleWithin, type Timers } from '@moravine/classroom-kit/logic/reconnect';
import { LOGOUT } from '../api';
import { setLinkScope, setToken } from '../lib/shell';
import { focus } from './focus';
import { TokenEraser } from '../lib/token-eraser';
import { useJoinLink } from './join';
import { useClassroom } from './store';
import { useCardSession } from './card-session';
import { FOCUS_RELEASE_MAX_MS } from './after-leave-notice';
import { CLOSE_LEAVE_MS } from './window-close';

/** How long signing out waits for the server; without network it never answers. */
export const LOGOUT_WAIT_MS = CLOSE_LEAVE_MS;

export interface LogoutDeps {
  tellServer(): Promise<unknown>;
  unlockAll(): Promise<unknown>;
  tokens: Pick<TokenEraser, 'erase'>;
  resetSignIn(): void;
  clearJoinLink(): void;
  clearCache(): Promise<unknown>;
  toSignIn(): void;
  warn(step: string, error: unknown): void;
  timers?: Timers;
}

/** One sign-out at a time; a second press while one runs joins it. */
export function createLogout(d: LogoutDeps): () => Promise<void> {
  let running: Promise<void> | null = null;
  const timers = d.timers ?? realTimers;
  const step = async (name: string, f: () => unknown) => {
    try {
      await f();
    } catch (e) {
      d.warn(name, e);
    }
  };
  // A step that may never answer is waited for a while, then left to finish on its own.
  const bounded = (name: string, f: () => Promise<unknown>, ms: number) => () =>
    settleWithin(
      f().catch((e: unknown) => d.warn(name, e)),
      ms,
      undefined,
      timers,
    );
  const run = async () => {
    // A failure here is ignored: the session is removed on this device anyway.
    await step('server', bounded('server', d.tellServer, LOGOUT_WAIT_MS));
    await step('unlock', bounded('unlock', d.unlockAll, FOCUS_RELEASE_MAX_MS));
    await step('token', () => d.tokens.erase());
    await step('reset', () => d.resetSignIn());
    await step('join', () => d.clearJoinLink());
    await step('cache', () => d.clearCache());
    await step('navigate', () => d.toSignIn());
  };
  return () => {
    running ??= run().finally(() => {
      running = null;
    });
    return running;
  };
}

/** The token and the link scope, deleted until both are gone. */
export const signOutEraser = new TokenEraser(
  async () => {
    await setToken(null);
    await setLinkScope(null);
  },
  (e, attempt) => console.error(`session token not deleted at sign-out (attempt ${attempt}); trying again`, e),
);

/** A sign-out whose token delete has not succeeded yet. */
export const signOutPending = (): boolean => signOutEraser.pending;

export function useLogout(tokens: Pick<TokenEraser, 'erase'> = signOutEraser): { logout(): void; busy: boolean } {
  const client = useApolloClient();
  const navigate = useNavigate();
  const [busy, setBusy] = useState(false);
  const flow = useRef<(() => Promise<void>) | null>(null);
  flow.current ??= createLogout({
    tellServer: () => client.mutate({ mutation: LOGOUT }),
    unlockAll: () => focus.unlockAll(),
    tokens,
    resetSignIn: () => {
      const s = useClassroom.getState();
      s.reset();
      s.setReturnTo(null);
      useCardSession.getState().clear();
    },
    clearJoinLink: () => useJoinLink.getState().clear(),
    clearCache: () => client.clearStore(),
    toSignIn: () => void navigate({ to: '/dang-nhap', replace: true }),
    warn: (name, e) => console.error(`sign-out step ${name} failed`, e),
  });
  const logout = useCallback(() => {
    setBusy(true);
    void flow.current!().finally(() => setBusy(false));
  }, []);
  return { logout, busy };
}
