// Whether the web edition should first try to open a join link in the
// installed application. Never inside the shell: it is the application.

import { isAndroidBrowser, isDesktopBrowser } from '@moravine/classroom-kit/join/open-app';
import { inShell } from '../lib/shell';
import type { JoinLink } from './join';

export { APP_WAIT_MS, isAndroidBrowser, isDesktopBrowser, launchApp, tryJoinApp, watchAppOpened } from '@moravine/classroom-kit/join/open-app';

export interface BrowserInfo {
  inShell: boolean;
  userAgent: string;
  maxTouchPoints: number;
}

function pageBrowser(): BrowserInfo {
  const nav = globalThis.navigator;
  return { inShell, userAgent: nav?.userAgent ?? '', maxTouchPoints: nav?.maxTouchPoints ?? 0 };
}

/** One try per token: on a desktop browser, and on Android only for student links. */
export function autoAppAllowed(link: JoinLink | null, browser: BrowserInfo = pageBrowser()): boolean {
  if (browser.inShell || !link?.token || link.appTried) return false;
  if (isDesktopBrowser(browser.userAgent, browser.maxTouchPoints)) return true;
  return isAndroidBrowser(browser.userAgent) && link.token.startsWith('s');
}
