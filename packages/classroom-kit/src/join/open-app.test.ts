import { describe, expect, it, vi } from 'vitest';
import { isAndroidBrowser, isDesktopBrowser, tryJoinApp, watchAppOpened, type AppWatchEnv } from './open-app';

const UA = {
  chromeMac: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Safari/537.36',
  chromeLinux: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Safari/537.36',
  android: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Mobile Safari/537.36',
  iphone: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Mobile/15E148 Safari/604.1',
  ipadAsMac: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15',
};

describe('which browser', () => {
  it.each<[string, string, number, boolean, boolean]>([
    ['Chrome on a Mac', UA.chromeMac, 0, true, false],
    ['Chrome on Linux with a touch screen', UA.chromeLinux, 10, true, false],
    ['an Android phone', UA.android, 5, false, true],
    ['an iPhone', UA.iphone, 5, false, false],
    ['an iPad that says Macintosh', UA.ipadAsMac, 5, false, false],
    ['a Mac with a single touch point', UA.ipadAsMac, 1, true, false],
    ['an agent naming a mobile in lower case', 'something mobile', 0, false, false],
  ])('%s', (_what, ua, touch, desktop, android) => {
    expect(isDesktopBrowser(ua, touch)).toBe(desktop);
    expect(isAndroidBrowser(ua)).toBe(android);
  });
});

/** A page whose timers, events and gesture state the test drives. */
function fakePage(active = true) {
  const win = new EventTarget();
  const doc = new EventTarget() as EventTarget & { visibilityState: DocumentVisibilityState };
  doc.visibilityState = 'visible';
  const env: AppWatchEnv = {
    win: Object.assign(win, { setTimeout: globalThis.setTimeout.bind(globalThis), clearTimeout: globalThis.clearTimeout.bind(globalThis) }) as never,
    doc: doc as never,
    hasBeenActive: () => active,
  };
  const hide = () => {
    doc.visibilityState = 'hidden';
    doc.dispatchEvent(new Event('visibilitychange'));
  };
  return { env, win, hide };
}

describe('watching for the application', () => {
  it.each<[string, (p: ReturnType<typeof fakePage>) => void, boolean]>([
    ['the window losing focus', (p) => p.win.dispatchEvent(new Event('blur')), true],
    ['the page becoming hidden', (p) => p.hide(), true],
    ['nothing happening', () => {}, false],
  ])('%s', async (_what, act, opened) => {
    vi.useFakeTimers();
    try {
      const p = fakePage();
      const done = vi.fn();
      watchAppOpened(2000, done, p.env);
      vi.advanceTimersByTime(1999);
      act(p);
      vi.advanceTimersByTime(5000);
      // One answer, however many signs follow.
      p.win.dispatchEvent(new Event('blur'));
      expect(done.mock.calls).toEqual([[opened]]);
    } finally {
      vi.useRealTimers();
    }
  });

  it('a stopped watch never answers', () => {
    vi.useFakeTimers();
    try {
      const p = fakePage();
      const done = vi.fn();
      watchAppOpened(2000, done, p.env)();
      p.win.dispatchEvent(new Event('blur'));
      vi.advanceTimersByTime(3000);
      expect(done).not.toHaveBeenCalled();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('tryJoinApp', () => {
  it('launches the student link once and answers false after the wait', () => {
    vi.useFakeTimers();
    try {
      const p = fakePage(true);
      const launch = vi.fn();
      const done = vi.fn();
      tryJoinApp('s_Abc-123456789xyz', 'STUDENT', launch, done, 2000, p.env);
      p.win.dispatchEvent(new Event('pointerdown'));
      vi.advanceTimersByTime(2000);
      expect(launch.mock.calls).toEqual([['moravine://j/s_Abc-123456789xyz']]);
      expect(done.mock.calls).toEqual([[false]]);
    } finally {
      vi.useRealTimers();
    }
  });

  it('without a gesture yet, the first one launches again and restarts the wait', () => {
    vi.useFakeTimers();
    try {
      const p = fakePage(false);
      const launch = vi.fn();
      const done = vi.fn();
      tryJoinApp('s_Abc-123456789xyz', 'STUDENT', launch, done, 2000, p.env);
      vi.advanceTimersByTime(1500);
      p.win.dispatchEvent(new Event('keydown'));
      p.win.dispatchEvent(new Event('touchend'));
      vi.advanceTimersByTime(1500);
      expect(done).not.toHaveBeenCalled();
      expect(launch).toHaveBeenCalledTimes(2);
      p.win.dispatchEvent(new Event('blur'));
      expect(done.mock.calls).toEqual([[true]]);
    } finally {
      vi.useRealTimers();
    }
  });
});
