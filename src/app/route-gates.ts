// What each route does with the session reply: pure, so the table is tested
// without a router or a network.

import { endedReason, signedOutOf, type SignedOut } from '../lib/signed-out';

export const LOGIN_PATH = '/dang-nhap';
export const JOIN_PATH = '/j';
export const HOME_PATH = '/';

/** The parts of the `ClassroomMe` reply the gates read. */
export interface SessionReply {
  signedOutReason?: string | null;
  me: { scopeSessionId?: string | null } | null;
}

/** The session query as a hook hands it over. */
export interface SessionRead {
  loading: boolean;
  error?: unknown;
  data?: SessionReply;
}

export type SessionState = 'loading' | 'failed' | 'none' | 'signed-in';

/** Lost only on a settled, error-free reply whose `me` is null; a failure never signs out. */
export function sessionStateOf(read: SessionRead): SessionState {
  if (read.data && !read.error && !read.loading) return read.data.me ? 'signed-in' : 'none';
  if (read.data?.me) return 'signed-in';
  if (read.error) return 'failed';
  return 'loading';
}

/** A reply whose reason says the lesson of a join link is over. */
export function endedJoinReply(reply: SessionReply | undefined): boolean {
  const r = signedOutOf(reply?.signedOutReason);
  return r !== null && endedReason(r);
}

/** Students of an ended lesson go to the join page, which tells them so; others sign in. */
export function loggedOutPathOf(reply: SessionReply | undefined, joinEnded: boolean): string {
  return endedJoinReply(reply) || joinEnded ? JOIN_PATH : LOGIN_PATH;
}

export type Gate = 'session' | 'signed-in' | 'login' | 'none';

export type GateView =
  | { show: 'boot' }
  | { show: 'error' }
  | { show: 'screen' }
  | { redirect: string };

export interface GateInput {
  gate: Gate;
  state: SessionState;
  /** Where a lost session goes (`loggedOutPathOf`). */
  loggedOut: string;
}

export function gateView({ gate, state, loggedOut }: GateInput): GateView {
  if (gate === 'none') return { show: 'screen' };
  if (state === 'loading') return { show: 'boot' };
  if (state === 'failed') return { show: 'error' };
  if (gate === 'login') return state === 'signed-in' ? { redirect: HOME_PATH } : { show: 'screen' };
  return state === 'signed-in' ? { show: 'screen' } : { redirect: loggedOut };
}

export type HomeView = { redirect: string } | { show: 'link-home' | 'my-day' };

/** Home with a session: a stored return address wins, then the kind of session. */
export function homeView(me: { scopeSessionId?: string | null }, returnAddress: string | null): HomeView {
  if (returnAddress && returnAddress !== HOME_PATH) return { redirect: returnAddress };
  return { show: me.scopeSessionId ? 'link-home' : 'my-day' };
}

export interface LostInput {
  reply: SessionReply;
  joinHasEnded: boolean;
  tokenHeld: boolean;
  storedReason: string | null;
}

export interface LostSteps {
  /** Mark the join link ended with this reason (and an empty time). */
  markEnded: SignedOut | null;
  deleteToken: boolean;
  /** The reason for the sign-in screen, when it should be stored. */
  storeReason: SignedOut | null;
}

/** The housekeeping of a lost session, before the redirect. */
export function lostSessionSteps({ reply, joinHasEnded, tokenHeld, storedReason }: LostInput): LostSteps {
  const raw = reply.signedOutReason ?? null;
  const reason = signedOutOf(raw);
  const ended = reason !== null && endedReason(reason);
  const markEnded = ended && !joinHasEnded ? reason : null;
  if (ended) return { markEnded, deleteToken: tokenHeld, storeReason: null };
  const shown = reason ?? (tokenHeld && !raw ? 'EXPIRED' : null);
  return { markEnded: null, deleteToken: tokenHeld, storeReason: shown && !storedReason ? shown : null };
}
