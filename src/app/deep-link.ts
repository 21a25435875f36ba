// Links of the application's scheme as the shell hands them over: the ones the
// application was opened with, and those that arrive while it runs.

import { parseJoinLink } from '@moravine/classroom-kit/join/model';
import { hasShell, invoke, listen, type Ipc } from '../lib/ipc';
import {
  APP_SCHEME,
  DEEP_LINK_GET_CURRENT,
  DEEP_LINK_MEMORY_KEY,
  DEEP_LINK_NEW_URL_EVENT,
  DEEP_LINK_TEXTS,
  deepLinkBlockedAt,
  parseDeepLink,
} from '../lib/deep-link';
import { HOME_PATH, JOIN_PATH } from './route-gates';
import { useJoinLink } from './join';
import { useLobbyStore } from './lobby/store';

export type SubjectHandler = (slug: string) => void;
export type JoinHandler = (token: string) => void;

export interface DeepLinkDeps {
  ipc: Pick<Ipc, 'hasShell' | 'invoke' | 'listen'>;
  /** The window's session storage; null (or throwing) when unavailable. */
  storage(): Pick<Storage, 'getItem' | 'setItem'> | null;
  setLinkSchool(code: string): void;
}

/** Sends one URL list to its handler: the first URL that decides wins. */
export function handleUrlList(urls: unknown, d: Pick<DeepLinkDeps, 'setLinkSchool'>, onSubject: SubjectHandler, onJoin: JoinHandler): void {
  if (!Array.isArray(urls)) return;
  for (const url of urls) {
    const token = parseJoinLink(url);
    if (token !== null) return onJoin(token);
    const link = parseDeepLink(url);
    if (link) {
      d.setLinkSchool(link.schoolCode);
      return onSubject(link.slug);
    }
    // A link of ours that we cannot read still gets an answer, never silence.
    if (typeof url === 'string' && url.trim().toLowerCase().startsWith(`${APP_SCHEME}:`)) return onSubject('');
  }
}

function memoryOf(storage: DeepLinkDeps['storage']): ReturnType<DeepLinkDeps['storage']> {
  try {
    return storage();
  } catch {
    return null;
  }
}

/** True when this list was already handled in this window (a reload). */
function seenBefore(text: string, storage: DeepLinkDeps['storage']): boolean {
  try {
    if (memoryOf(storage)?.getItem(DEEP_LINK_MEMORY_KEY) === text) return true;
  } catch {
    return false;
  }
  remember(text, storage);
  return false;
}

function remember(text: string, storage: DeepLinkDeps['storage']): void {
  try {
    memoryOf(storage)?.setItem(DEEP_LINK_MEMORY_KEY, text);
  } catch {
    /* the link is still followed */
  }
}

export async function startDeepLinks(d: DeepLinkDeps, onSubject: SubjectHandler, onJoin: JoinHandler): Promise<void> {
  if (!d.ipc.hasShell()) return;
  const handle = (urls: unknown) => {
    try {
      handleUrlList(urls, d, onSubject, onJoin);
    } catch (e) {
      console.error('[deep-link] handling a link failed', e);
    }
  };
  const current = d.ipc.invoke<unknown>(DEEP_LINK_GET_CURRENT).then(
    (urls) => {
      const list = Array.isArray(urls) ? urls : [];
      if (!seenBefore(JSON.stringify(list), d.storage)) handle(list);
    },
    () => undefined,
  );
  // The shell answers "current" with the last list it handed over, also one
  // that arrived while running: remembered too, so a reload does not open it again.
  const arrived = (urls: unknown) => {
    remember(JSON.stringify(Array.isArray(urls) ? urls : []), d.storage);
    handle(urls);
  };
  const later = d.ipc.listen<unknown>(DEEP_LINK_NEW_URL_EVENT, arrived).then(
    () => undefined,
    () => undefined,
  );
  await Promise.all([current, later]);
}

const appDeps: DeepLinkDeps = {
  ipc: { hasShell, invoke, listen },
  storage: () => globalThis.sessionStorage ?? null,
  setLinkSchool: (code) => useLobbyStore.getState().setLinkSchool(code),
};

/** Called once at start; does nothing outside the shell. */
export function listenDeepLinks(onSubject: SubjectHandler, onJoin: JoinHandler): void {
  void startDeepLinks(appDeps, onSubject, onJoin);
}

export interface DeepLinkNav {
  path(): string;
  go(to: string): void;
}

/** What a link does; nothing while the student is in the lobby or the class. */
export function deepLinkHandlers(nav: DeepLinkNav, notify: (text: string) => void): { onSubject: SubjectHandler; onJoin: JoinHandler } {
  return {
    onSubject: (slug) => {
      if (deepLinkBlockedAt(nav.path())) {
        // The ignored link's school must not steer a later link route.
        useLobbyStore.getState().setLinkSchool(null);
        return;
      }
      if (slug === '') {
        notify(DEEP_LINK_TEXTS.noSuchClass);
        nav.go(HOME_PATH);
        return;
      }
      nav.go(`/l/${encodeURIComponent(slug)}`);
    },
    onJoin: (token) => {
      if (deepLinkBlockedAt(nav.path())) return;
      useJoinLink.getState().open(token);
      nav.go(JOIN_PATH);
    },
  };
}
