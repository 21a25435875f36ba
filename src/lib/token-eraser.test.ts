import { describe, expect, it } from 'vitest';
import { TokenEraser } from './token-eraser';

// A store that fails the first `failures` deletes; timers run when told.
function world(failures: number) {
  const timers: (() => void)[] = [];
  let token: string | null = 'old';
  let left = failures;
  const eraser = new TokenEraser(
    async () => {
      if (left-- > 0) throw new Error('keychain busy');
      token = null;
    },
    () => {},
    { setTimeout: (fn) => timers.push(fn) },
  );
  return {
    eraser,
    store: (t: string) => (token = t),
    token: () => token,
    runTimers: async () => {
      for (const fn of timers.splice(0)) fn();
      await new Promise((r) => setTimeout(r, 0));
    },
  };
}

describe('the token eraser', () => {
  it('keeps trying a failed delete until the token is gone', async () => {
    const w = world(2);
    expect(await w.eraser.erase()).toBe(false);
    expect(w.eraser.pending).toBe(true);
    await w.runTimers();
    expect(w.token()).toBe('old');
    await w.runTimers();
    expect(w.token()).toBeNull();
    expect(w.eraser.pending).toBe(false);
  });

  it('a new sign-in supersedes the owed delete, so its retry never removes the new token', async () => {
    const w = world(1);
    expect(await w.eraser.erase()).toBe(false);
    w.eraser.supersede();
    w.store('new');
    await w.runTimers();
    expect(w.token()).toBe('new');
    expect(w.eraser.pending).toBe(false);
  });
});
