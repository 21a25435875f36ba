// Join links: "moravine://j/<token>" from the shell, "/j/<token>" on the web.
// Pure; only the token's shape is checked here, the server decides the rest.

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
  if (typeof raw !== 'string') return null;
  let url: URL;
  try {
    url = new URL(raw.trim());
  } catch {
    return null;
  }
  let path: string;
  if (APP_SCHEMES.has(url.protocol) && url.host === 'j') path = `/j${url.pathname}`;
  else if (LINK_SCHEMES.has(url.protocol)) path = url.pathname;
  else return null;
  const segment = JOIN_PATH.exec(path)?.[1];
  if (segment === undefined) return null;
  let token: string;
  try {
    token = decodeURIComponent(segment);
  } catch {
    return null;
  }
  return isJoinToken(token) ? token : null;
}

/** The reason of a revoked link session, when it says the lesson is over. */
export function joinSignedOutOf(raw: unknown): JoinEndReason | null {
  if (typeof raw !== 'string') return null;
  const r = raw.toUpperCase();
  return r === 'SESSION_ENDED' || r === 'SESSION_CANCELLED' ? r : null;
}
