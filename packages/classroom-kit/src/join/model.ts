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

/** The reason of a revoked link session, when it says the lesson is over. */
export function joinSignedOutOf(raw: unknown): JoinEndReason | null {
  if (typeof raw !== 'string') return null;
  const r = raw.toUpperCase();
  return r === 'SESSION_ENDED' || r === 'SESSION_CANCELLED' ? r : null;
}
