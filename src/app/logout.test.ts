import { afterEach, describe, expect, it, vi } from 'vitest';
import { TokenEraser } from '../lib/token-eraser';
import { createLogout, LOGOUT_WAIT_MS, type LogoutDeps } from './logout';
import { FOCUS_RELEASE_MAX_MS } from './after-leave-notice';

function deps(over: Partial<LogoutDeps> = {}) {
  const steps: string[] = [];
  const d: LogoutDeps = {
    tellServer: async () => void steps.push('server'),
    unlockAll: async () => void steps.push('unlock'),
    tokens: { erase: async () => (steps.push('token'), true) },
    resetSignIn: () => void steps.push('reset'),
    clearJoinLink: () => void steps.push('join'),
    clearCache: async () => void steps.push('cache'),
    toSignIn: () => void steps.push('navigate'),
    warn: (name) => void steps.push(`warn:${name}`),
    ...over,
  };
  return { d, steps };
}

describe('sign-out', () => {
  it('without network still clears everything and ends on the sign-in screen', async () => {
    const { d, steps } = deps({ tellServer: () => Promise.reject(new TypeError('Failed to fetch')) });
    await createLogout(d)();
    expect(steps).toEqual(['warn:server', 'unlock', 'token', 'reset', 'join', 'cache', 'navigate']);
  });

  it('runs once however often it is pressed', async () => {
    const { d, steps } = deps();
    const logout = createLogout(d);
    await Promise.all([logout(), logout()]);
    expect(steps.filter((s) => s === 'server')).toHaveLength(1);
  });

  it('a token that could not be deleted is retried and stays owed until it is gone', async () => {
    const retries: Array<() => void> = [];
    let fails = 1;
    const eraser = new TokenEraser(
      async () => {
        if (fails-- > 0) throw new Error('keychain locked');
      },
      () => {},
      { setTimeout: (fn) => void retries.push(fn) },
    );
    const { d, steps } = deps({ tokens: eraser });
    await createLogout(d)();
    expect(steps.at(-1)).toBe('navigate');
    expect(eraser.pending).toBe(true);
    retries[0]!();
    await Promise.resolve();
    await Promise.resolve();
    expect(eraser.pending).toBe(false);
  });

  describe('a step that never answers', () => {
    afterEach(() => void vi.useRealTimers());
    const never = () => new Promise<never>(() => {});

    it.each([
      ['the server', { tellServer: never }, LOGOUT_WAIT_MS],
      ['the focus release', { unlockAll: never }, FOCUS_RELEASE_MAX_MS],
    ])('%s is waited for a bounded time, then the sign-out ends on the sign-in screen', async (_name, over, ms) => {
      vi.useFakeTimers();
      const { d, steps } = deps(over);
      let done = false;
      void createLogout(d)().then(() => (done = true));
      await vi.advanceTimersByTimeAsync(ms - 1);
      expect(done).toBe(false);
      expect(steps).not.toContain('navigate');
      await vi.advanceTimersByTimeAsync(1);
      expect(done).toBe(true);
      expect(steps.at(-1)).toBe('navigate');
      expect(steps).toContain('token');
    });

    it('is over for a second press once the first has ended', async () => {
      vi.useFakeTimers();
      let asked = 0;
      const { d } = deps({ tellServer: () => (asked++, never()) });
      const logout = createLogout(d);
      void logout();
      await vi.advanceTimersByTimeAsync(LOGOUT_WAIT_MS);
      void logout();
      expect(asked).toBe(2);
    });
  });
});
