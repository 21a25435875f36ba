// Join links: "moravine://j/<token>" from the shell, "/j/<token>" on the web.
// Pure; only the token's shape is checked here, the server decides the rest.

import { decodedOrNull, linkUrl } from '../logic/link-text';

export const JOIN_TOKEN_PATTERN = /^[\w-]{16,128}$/;

export type JoinRole = 'TEACHER' | 'ASSISTANT' | 'STUDENT';

/** The lesson a link opens, as the API describes it. */
export interface JoinTarget {
  role: JoinRole;
  title: string;
  subjectName: string;
  className: string;
  schoolName: string;
  channelName: string | null;
  startsAt: string;
  endsAt: string;
  opensAt: string;
}

export type JoinEndReason = 'SESSION_ENDED' | 'SESSION_CANCELLED';

export type JoinDestination = 'PREP' | 'CLASS' | 'LOBBY';

export const JOIN_FAILURES = [
  'LINK_INVALID',
  'LINK_EXPIRED',
  'LINK_NOT_YET_VALID',
  'LINK_REVOKED',
  'ACCOUNT_LOCKED',
  'RATE_LIMITED',
  'NETWORK',
  'SERVER',
] as const;
export type JoinFailure = (typeof JOIN_FAILURES)[number];

/** What the join panel shows. */
export type JoinState =
  | {
      kind: 'entering';
      role: JoinRole | null;
      target: JoinTarget | null;
      /** The full name of the person the link signs in. */
      viewer: string | null;
      destination: JoinDestination | null;
      /** Who the machine was signed in as before. */
      replacedFullName: string | null;
    }
  | { kind: 'appOpened'; role: JoinRole | null }
  | {
      kind: 'failure';
      failure: JoinFailure;
      /** Always null for LINK_INVALID: the panel never tells whether a lesson exists. */
      target: JoinTarget | null;
      validFrom: string | null;
    }
  | { kind: 'signedOut'; reason: JoinEndReason; target: JoinTarget | null; endedAt: string | null; byMe: false };

/** Failures the student may retry: the machine's side, not the link's. */
export const RETRYABLE_FAILURES: ReadonlySet<JoinFailure> = new Set(['RATE_LIMITED', 'NETWORK', 'SERVER']);

export function isJoinToken(raw: unknown): raw is string {
  return typeof raw === 'string' && JOIN_TOKEN_PATTERN.test(raw);
}

// Schemes whose "j" host stands for the "/j" path.
const APP_SCHEMES = new Set(['moravine:', 'moravine-teacher:']);
const LINK_SCHEMES = new Set(['https:', 'http:', ...APP_SCHEMES]);
const JOIN_PATH = /^\/j\/([^/]+)\/?$/;

export function parseJoinLink(raw: unknown): string | null {
  const url = linkUrl(raw);
  if (url === null) return null;
  let path: string;
  if (APP_SCHEMES.has(url.protocol) && url.host === 'j') path = `/j${url.pathname}`;
  else if (LINK_SCHEMES.has(url.protocol)) path = url.pathname;
  else return null;
  const segment = JOIN_PATH.exec(path)?.[1];
  const token = segment === undefined ? null : decodedOrNull(segment);
  return isJoinToken(token) ? token : null;
}

const ROLE_LETTERS: Record<string, JoinRole> = { t: 'TEACHER', a: 'ASSISTANT', s: 'STUDENT' };

/** The role a token's first letter stands for; null for any other letter. */
export function joinRoleOfToken(token: string): JoinRole | null {
  return ROLE_LETTERS[token.charAt(0)] ?? null;
}

/** The link that opens a token in the installed application; staff links belong to the staff one. */
export function joinAppLink(token: string, role: JoinRole | null): string {
  const scheme = role === 'TEACHER' || role === 'ASSISTANT' ? 'moravine-teacher' : 'moravine';
  return `${scheme}://j/${encodeURIComponent(token)}`;
}

/** The state shown while a token is being redeemed. */
export function enteringState(token: string): JoinState {
  return { kind: 'entering', role: joinRoleOfToken(token), target: null, viewer: null, destination: null, replacedFullName: null };
}

const LINK_REASONS: ReadonlySet<string> = new Set([
  'LINK_INVALID',
  'LINK_EXPIRED',
  'LINK_NOT_YET_VALID',
  'LINK_REVOKED',
  'ACCOUNT_LOCKED',
  'RATE_LIMITED',
]);

/** A failed redeem as the panel names it, from the error's kind, reason and refusal code. */
export function joinFailureOf(kind: 'network' | 'server' | 'graphql', reason: unknown, code: unknown): JoinFailure {
  if (kind === 'network') return 'NETWORK';
  if (typeof reason === 'string' && LINK_REASONS.has(reason)) return reason as JoinFailure;
  if (code === 'RATE_LIMITED') return 'RATE_LIMITED';
  if (code === 'NOT_FOUND') return 'LINK_INVALID';
  return 'SERVER';
}

const text = (v: unknown): string => (typeof v === 'string' ? v : '');
const parses = (v: string): boolean => v !== '' && Number.isFinite(Date.parse(v));
const ROLES: ReadonlySet<string> = new Set(['TEACHER', 'ASSISTANT', 'STUDENT']);

/** The lesson named by an error's `target` extension; null unless it is whole enough to show. */
export function joinTargetOf(raw: unknown): JoinTarget | null {
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return null;
  const v = raw as Record<string, unknown>;
  const t: JoinTarget = {
    role: typeof v.role === 'string' && ROLES.has(v.role) ? (v.role as JoinRole) : 'STUDENT',
    title: text(v.title),
    subjectName: text(v.subjectName),
    className: text(v.className),
    schoolName: text(v.schoolName),
    channelName: typeof v.channelName === 'string' && v.channelName !== '' ? v.channelName : null,
    startsAt: text(v.startsAt),
    endsAt: text(v.endsAt),
    opensAt: text(v.opensAt),
  };
  if (t.subjectName === '' || !parses(t.startsAt) || !parses(t.endsAt) || !parses(t.opensAt)) return null;
  return t;
}

/** Whole minutes until `time`, rounded up, never below 0. */
export function minutesUntil(time: string | number, now: number): number {
  const at = typeof time === 'number' ? time : Date.parse(time);
  if (!Number.isFinite(at)) return 0;
  return Math.max(0, Math.ceil((at - now) / 60_000));
}

/** The reason of a revoked link session, when it says the lesson is over. */
export function joinSignedOutOf(raw: unknown): JoinEndReason | null {
  if (typeof raw !== 'string') return null;
  const r = raw.toUpperCase();
  return r === 'SESSION_ENDED' || r === 'SESSION_CANCELLED' ? r : null;
}
