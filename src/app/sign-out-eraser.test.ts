// The sign-out's token delete over the shell's secret store, and the next
// sign-in's token, which a retry still waiting must leave alone.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const store = vi.hoisted(() => ({ token: 'old' as string | null, scope: 'scope' as string | null, failTokenDeletes: 0 }));
vi.mock('../lib/shell', async (actual) => ({
  ...(await actual<object>()),
  setToken: async (t: string | null) => {
    if (t === null && store.failTokenDeletes-- > 0) throw new Error('keychain busy');
    store.token = t;
  },
  setLinkScope: async (s: string | null) => void (store.scope = s),
}));

const { signOutEraser } = await import('./logout');
const { authDeps } = await import('../screens/auth-deps');

beforeEach(() => {
  vi.useFakeTimers();
  Object.assign(store, { token: 'old', scope: 'scope', failTokenDeletes: 0 });
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('the sign-out eraser', () => {
  it('deletes the link scope with the token', async () => {
    expect(await signOutEraser.erase()).toBe(true);
    expect([store.token, store.scope]).toEqual([null, null]);
  });

  it('leaves the token of a sign-in that came while its delete was still being retried', async () => {
    store.failTokenDeletes = 1;
    expect(await signOutEraser.erase()).toBe(false);
    await authDeps().setToken('new');
    await vi.runAllTimersAsync();
    expect([store.token, signOutEraser.pending]).toEqual(['new', false]);
  });
});
