// Giving the lobby place back: the server keeps an entry waiting until it is
// left, so every exit the app can see sends leaveLobby, once per entry.

import { print } from 'graphql';
import { LEAVE_LOBBY } from '../api';
import { CLOSE_LEAVE_MS } from './window-close';

export type SendLeave = (entryId: string) => Promise<unknown>;

/** Which entries were left, so that no second leaveLobby goes out for one. */
export class LobbyExits {
  private readonly left = new Set<string>();

  constructor(private readonly send: SendLeave) {}

  isLeft(entryId: string): boolean {
    return this.left.has(entryId);
  }

  /** For exits that already left (the server closed the entry). */
  markLeft(entryId: string): void {
    this.left.add(entryId);
  }

  /** Sends leaveLobby the first time only; a failure is ignored (the server closes the entry when the session ends). */
  leave(entryId: string): Promise<void> {
    if (this.left.has(entryId)) return Promise.resolve();
    this.left.add(entryId);
    return Promise.resolve()
      .then(() => this.send(entryId))
      .then(
        () => undefined,
        (e: unknown) => console.warn('[lobby] leaveLobby failed', e),
      );
  }

  /** Leaves, waiting at most `ms` (the answer may never come without network). */
  async leaveWithin(entryId: string, ms: number = CLOSE_LEAVE_MS): Promise<void> {
    let timer: ReturnType<typeof setTimeout> | undefined;
    await Promise.race([this.leave(entryId), new Promise<void>((r) => (timer = setTimeout(r, ms)))]);
    clearTimeout(timer);
  }
}

export interface KeepAliveDeps {
  url: string;
  headers(): Record<string, string> | null;
  fetch: typeof fetch;
}

/**
 * The leave request while the page goes away: a keep-alive POST of the raw
 * GraphQL request, only with a session token at hand, and no cookies.
 */
export function sendLeaveKeepAlive(entryId: string, deps: KeepAliveDeps): boolean {
  const auth = deps.headers();
  if (!auth) return false;
  void deps
    .fetch(deps.url, {
      method: 'POST',
      keepalive: true,
      credentials: 'omit',
      headers: { ...auth, 'Content-Type': 'application/json' },
      body: JSON.stringify({ operationName: 'ClassroomLeaveLobby', query: print(LEAVE_LOBBY), variables: { entryId } }),
    })
    .catch(() => undefined);
  return true;
}
