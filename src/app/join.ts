// The join-link store: the token waiting to be redeemed and what became of
// it. Kept in the window's session storage only, so a reload keeps the link
// and closing the window (or a shared machine) forgets it.

import { create, type StoreApi, type UseBoundStore } from 'zustand';
import {
  isJoinToken,
  joinSignedOutOf,
  type JoinEndReason,
  type JoinTarget,
} from '@moravine/classroom-kit/join/model';
import { decodedOrNull } from '@moravine/classroom-kit/logic/link-text';

export const JOIN_LINK_KEY = 'moravine.edu.joinLink';

export interface JoinEntered {
  sessionId: string;
  subjectId: string;
  target: JoinTarget;
}

export interface JoinEnded {
  reason: JoinEndReason;
  /** ISO time, or "" when unknown. */
  at: string;
}

export interface JoinLink {
  token: string | null;
  appTried: boolean;
  entered: JoinEntered | null;
  autoLobby: string | null;
  ended: JoinEnded | null;
}

export interface JoinLinkState {
  link: JoinLink | null;
  open(token: string): void;
  patch(p: Partial<JoinLink>): void;
  enter(entered: JoinEntered): void;
  armAutoLobby(subjectId: string): void;
  /** True once when the armed subject is this one; the arm is then spent. */
  takeAutoLobby(subjectId: string): boolean;
  end(reason: JoinEndReason, at: string): void;
  clear(): void;
}

export type JoinStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

function enteredOf(v: unknown): JoinEntered | null {
  if (!isObject(v) || typeof v.sessionId !== 'string' || typeof v.subjectId !== 'string') return null;
  if (!isObject(v.target) || typeof v.target.subjectName !== 'string') return null;
  return { sessionId: v.sessionId, subjectId: v.subjectId, target: v.target as unknown as JoinTarget };
}

function endedOf(v: unknown): JoinEnded | null {
  if (!isObject(v)) return null;
  const reason = typeof v.reason === 'string' ? joinSignedOutOf(v.reason) : null;
  // Stored by us in upper case; anything else was not written by this store.
  if (!reason || reason !== v.reason || typeof v.at !== 'string') return null;
  return { reason, at: v.at };
}

/** A stored link, each field checked; anything unreadable gives no link. */
export function joinLinkOf(text: string | null): JoinLink | null {
  if (text === null) return null;
  let v: unknown;
  try {
    v = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isObject(v)) return null;
  return {
    // Storage may hold anything: only a well-formed token is ever sent.
    token: isJoinToken(v.token) ? v.token : null,
    appTried: v.appTried === true,
    entered: enteredOf(v.entered),
    autoLobby: typeof v.autoLobby === 'string' ? v.autoLobby : null,
    ended: endedOf(v.ended),
  };
}

function pageStorage(): JoinStorage | null {
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
}

export function createJoinLinkStore(storage: () => JoinStorage | null = pageStorage): UseBoundStore<StoreApi<JoinLinkState>> {
  function load(): JoinLink | null {
    try {
      return joinLinkOf(storage()?.getItem(JOIN_LINK_KEY) ?? null);
    } catch {
      return null;
    }
  }
  function save(link: JoinLink | null): void {
    // Joining never waits on storage; the link just does not survive a reload.
    try {
      const s = storage();
      if (!s) return;
      if (link) s.setItem(JOIN_LINK_KEY, JSON.stringify(link));
      else s.removeItem(JOIN_LINK_KEY);
    } catch {
      /* ignored */
    }
  }
  return create<JoinLinkState>()((set, get) => {
    const put = (link: JoinLink | null) => {
      save(link);
      set({ link });
    };
    return {
      link: load(),
      open: (token) => put({ token, appTried: false, entered: null, autoLobby: null, ended: null }),
      patch: (p) => {
        const link = get().link;
        if (link) put({ ...link, ...p });
      },
      enter: (entered) => put({ token: null, appTried: true, entered, autoLobby: entered.subjectId, ended: null }),
      armAutoLobby: (subjectId) => {
        const link = get().link ?? { token: null, appTried: true, entered: null, autoLobby: null, ended: null };
        put({ ...link, autoLobby: subjectId });
      },
      takeAutoLobby: (subjectId) => {
        const link = get().link;
        if (!link || link.autoLobby !== subjectId) return false;
        put({ ...link, autoLobby: null });
        return true;
      },
      end: (reason, at) =>
        put({ token: null, appTried: true, entered: get().link?.entered ?? null, autoLobby: null, ended: { reason, at } }),
      clear: () => put(null),
    };
  });
}

export const useJoinLink = createJoinLinkStore();

/** The lesson's name for the link scope: its title, else subject and class. */
export function lessonOf(target: Pick<JoinTarget, 'title' | 'subjectName' | 'className'>): string {
  const title = target.title.trim();
  return title !== '' ? title : `${target.subjectName} · ${target.className}`;
}

/** A session opened through a join link. */
export function isLinkViewer(me: { scopeSessionId?: string | null } | null | undefined): boolean {
  return !!me?.scopeSessionId;
}

export function isTeacherEnded(reason: string | null | undefined): boolean {
  const r = reason?.trim().toUpperCase();
  return r === 'TEACHER' || r === 'TEACHER_ENDED';
}

/** The teacher ended exactly the lesson this link session was for. */
export function endsLinkSession(
  me: { scopeSessionId?: string | null } | null | undefined,
  sessionId: string,
  reason: string | null | undefined,
): boolean {
  return isLinkViewer(me) && me?.scopeSessionId === sessionId && isTeacherEnded(reason);
}

/** The token carried by an address fragment ("#<token>"), if any. */
export function hashJoinToken(hash: string): string | null {
  const raw = hash.startsWith('#') ? hash.slice(1) : hash;
  const token = raw === '' ? null : decodedOrNull(raw);
  return isJoinToken(token) ? token : null;
}

const JOIN_PAGE = /\/j(?:\/|$)/;

/** On join pages, requests must never carry the token in their referrer. */
export function guardJoinReferrer(path: string, doc: Document = document): void {
  if (!JOIN_PAGE.test(path)) return;
  if (doc.querySelector('meta[name="referrer"]')) return;
  const meta = doc.createElement('meta');
  meta.name = 'referrer';
  meta.content = 'no-referrer';
  doc.head.append(meta);
}

/**
 * A join address whose token segment cannot be percent-decoded: the router
 * could not match it, so it is taken here as a join address without a token.
 * Answers the address to show instead, or null when the address is readable.
 */
export function unreadableJoinAddress(path: string): string | null {
  const m = /^\/j\/([^/]*)\/?$/.exec(path);
  if (!m) return null;
  return decodedOrNull(m[1]!) === null ? JOIN_PATH_PLAIN : null;
}

const JOIN_PATH_PLAIN = '/j';
