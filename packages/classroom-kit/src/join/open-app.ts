// The web edition's one attempt to hand a join link to the installed
// application. A browser cannot tell whether a custom scheme opened
// anything; the page losing focus or becoming hidden is the only sign.
// Never used inside the desktop shell.

import { joinAppLink, type JoinRole } from './model';

export const APP_WAIT_MS = 2_000;

/** Desktop: no mobile words in the user agent, and not an iPad posing as a Mac. */
export function isDesktopBrowser(userAgent: string, maxTouchPoints: number): boolean {
  if (/android|iphone|ipad|ipod|mobile/i.test(userAgent)) return false;
  return !(/macintosh/i.test(userAgent) && maxTouchPoints > 1);
}

export function isAndroidBrowser(userAgent: string): boolean {
  return /android/i.test(userAgent);
}

/** Navigates the page to the application's link; the page stays when nothing handles it. */
export function launchApp(url: string, loc: { href: string } = window.location): void {
  loc.href = url;
}

/** The page's window and document, as far as the watch needs them. */
export interface AppWatchEnv {
  win: Pick<Window, 'addEventListener' | 'removeEventListener' | 'setTimeout' | 'clearTimeout'>;
  doc: Pick<Document, 'addEventListener' | 'removeEventListener' | 'visibilityState'>;
  /** False when the page has had no user gesture yet. */
  hasBeenActive(): boolean;
}

function pageEnv(): AppWatchEnv {
  return {
    win: window,
    doc: document,
    hasBeenActive: () => {
      const ua = (navigator as Navigator & { userActivation?: { hasBeenActive: boolean } }).userActivation;
      return ua ? ua.hasBeenActive : true;
    },
  };
}

/**
 * Calls `done(true)` as soon as the window loses focus or the page is hidden,
 * `done(false)` after `ms`; once. Returns a function that stops the watch
 * without an answer.
 */
export function watchAppOpened(ms: number, done: (opened: boolean) => void, env: AppWatchEnv = pageEnv()): () => void {
  let over = false;
  const finish = (opened: boolean) => {
    if (over) return;
    stop();
    done(opened);
  };
  const onBlur = () => finish(true);
  const onVisibility = () => {
    if (env.doc.visibilityState === 'hidden') finish(true);
  };
  const timer = env.win.setTimeout(() => finish(false), ms);
  env.win.addEventListener('blur', onBlur);
  env.doc.addEventListener('visibilitychange', onVisibility);
  function stop() {
    over = true;
    env.win.clearTimeout(timer);
    env.win.removeEventListener('blur', onBlur);
    env.doc.removeEventListener('visibilitychange', onVisibility);
  }
  return stop;
}

const GESTURES = ['pointerdown', 'keydown', 'touchend'] as const;

/**
 * Launches the application for a token and answers whether it opened.
 * Browsers refuse a custom scheme before the first user gesture, so without
 * one the first pointer-down, key-down or touch-end launches again and
 * starts the watch over. It never leads to an application store page.
 */
export function tryJoinApp(
  token: string,
  role: JoinRole | null,
  launch: (url: string) => void,
  done: (opened: boolean) => void,
  ms: number = APP_WAIT_MS,
  env: AppWatchEnv = pageEnv(),
): void {
  const url = joinAppLink(token, role);
  let stopWatch: () => void = () => {};
  let waitingForGesture = false;
  const end = (opened: boolean) => {
    if (waitingForGesture) {
      waitingForGesture = false;
      for (const g of GESTURES) env.win.removeEventListener(g, onGesture, true);
    }
    done(opened);
  };
  const start = () => {
    launch(url);
    stopWatch = watchAppOpened(ms, end, env);
  };
  function onGesture() {
    if (!waitingForGesture) return;
    waitingForGesture = false;
    for (const g of GESTURES) env.win.removeEventListener(g, onGesture, true);
    stopWatch();
    start();
  }
  if (!env.hasBeenActive()) {
    waitingForGesture = true;
    for (const g of GESTURES) env.win.addEventListener(g, onGesture, true);
  }
  start();
}
