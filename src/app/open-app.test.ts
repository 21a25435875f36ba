import { describe, expect, it } from 'vitest';
import type { JoinLink } from './join';
import { autoAppAllowed, type BrowserInfo } from './open-app';

const MAC = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Safari/537.36';
const ANDROID = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Mobile Safari/537.36';
const IPHONE = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 Mobile/15E148';

const link = (token: string | null, appTried = false): JoinLink => ({ token, appTried, entered: null, autoLobby: null, ended: null });
const web = (userAgent: string): BrowserInfo => ({ inShell: false, userAgent, maxTouchPoints: 0 });

describe('autoAppAllowed', () => {
  it.each<[string, JoinLink | null, BrowserInfo, boolean]>([
    ['a desktop browser with a fresh token', link('s1234567890abcdef'), web(MAC), true],
    ['a staff token on a desktop browser', link('t1234567890abcdef'), web(MAC), true],
    ['inside the shell', link('s1234567890abcdef'), { ...web(MAC), inShell: true }, false],
    ['a token already tried', link('s1234567890abcdef', true), web(MAC), false],
    ['no token waiting', link(null), web(MAC), false],
    ['no link', null, web(MAC), false],
    ['Android with a student token', link('s1234567890abcdef'), web(ANDROID), true],
    ['Android with a teacher token', link('t1234567890abcdef'), web(ANDROID), false],
    ['an iPhone', link('s1234567890abcdef'), web(IPHONE), false],
  ])('%s: %s', (_what, l, browser, allowed) => expect(autoAppAllowed(l, browser)).toBe(allowed));
});
