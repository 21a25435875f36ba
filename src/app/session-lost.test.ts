import { describe, expect, it, vi } from 'vitest';
import type { SignedOut } from '../lib/signed-out';
import { TokenEraser } from '../lib/token-eraser';
import { createSessionLostFlow, lostReason, type SessionLostDeps } from './session-lost';

function deps(over: Partial<SessionLostDeps> & { held?: SignedOut | null; scope?: string | null | undefined; byLink?: boolean; failing?: string[] } = {}) {
  const log: string[] = [];
  const fail = (name: string) => {
    if (over.failing?.includes(name)) throw new Error(`${name} failed`);
  };
  const d: SessionLostDeps = {
    signIn: {
      heldReason: () => over.held ?? null,
      reset: () => {
        log.push('reset');
        fail('reset');
      },
      setReason: (r) => log.push(`reason ${r}`),
    },
    joinLink: { enteredByLink: () => over.byLink ?? false, recordEnded: (r, at) => log.push(`ended ${r} ${at}`) },
    cachedScopeSessionId: () => over.scope,
    unlockAll: async () => {
      log.push('unlock');
      fail('unlock');
    },
    tokens: new TokenEraser(
      async () => {
        log.push('token');
        fail('token');
      },
      () => {},
      { setTimeout: () => 0 },
    ),
    clearCache: async () => {
      log.push('cache');
      fail('cache');
    },
    toSignIn: () => log.push('to sign-in'),
    toJoin: () => log.push('to join'),
    now: () => Date.UTC(2026, 11, 19),
    warn: (step) => log.push(`warn ${step}`),
    ...over,
  };
  return { d, log };
}

describe('the session-lost flow', () => {
  it('releases the locks, deletes the token, clears the cache and then leaves for sign-in, in that order', async () => {
    const { d, log } = deps();
    await createSessionLostFlow(d)('LOCKED');
    expect(log).toEqual(['reset', 'reason LOCKED', 'unlock', 'token', 'cache', 'to sign-in']);
  });

  it('runs every step even when earlier ones fail', async () => {
    const { d, log } = deps({ failing: ['reset', 'unlock', 'token', 'cache'] });
    await createSessionLostFlow(d)(null);
    expect(log.filter((l) => !l.startsWith('warn'))).toEqual(['reset', 'reason EXPIRED', 'unlock', 'token', 'cache', 'to sign-in']);
    expect(log.filter((l) => l.startsWith('warn'))).toEqual(['warn reset', 'warn unlock', 'warn cache']);
    expect(d.tokens.pending).toBe(true);
  });

  it('sends a link participant whose token expired to the ended-session view', async () => {
    const { d, log } = deps({ scope: 'ses-1' });
    await createSessionLostFlow(d)('EXPIRED');
    expect(log).toEqual(['reset', 'ended SESSION_ENDED 2026-12-19T00:00:00.000Z', 'unlock', 'token', 'cache', 'to join']);
  });

  it('handles one loss at a time: a report during a running flow is dropped', async () => {
    let release!: () => void;
    let calls = 0;
    const { d, log } = deps({ unlockAll: () => (calls++ === 0 ? new Promise<void>((r) => (release = r)) : Promise.resolve()) });
    const flow = createSessionLostFlow(d);
    const first = flow('LOCKED');
    await flow('PASSWORD_RESET');
    await new Promise((r) => setTimeout(r, 0));
    release();
    await first;
    expect(log.filter((l) => l.startsWith('reason'))).toEqual(['reason LOCKED']);
    await flow('PASSWORD_RESET');
    expect(log.filter((l) => l.startsWith('reason'))).toEqual(['reason LOCKED', 'reason PASSWORD_RESET']);
  });

  it.each([
    ['the held reason wins', 'LOCKED', 'PASSWORD_RESET', false, 'LOCKED'],
    ['the reported one without a held one', null, 'PASSWORD_RESET', false, 'PASSWORD_RESET'],
    ['EXPIRED without either', null, null, false, 'EXPIRED'],
    ['EXPIRED of a link session ends it', null, null, true, 'SESSION_ENDED'],
    ['a named reason of a link session stays', null, 'LINK_SWITCH', true, 'LINK_SWITCH'],
  ] as const)('%s', (_n, held, reported, link, want) => {
    expect(lostReason(held, reported, link)).toBe(want);
  });

  it('asks the join-link store only when the cache holds no me', async () => {
    for (const [scope, byLink, want] of [[undefined, true, 'to join'], [null, true, 'to sign-in'], ['', true, 'to sign-in']] as const) {
      const { d, log } = deps({ scope, byLink });
      await createSessionLostFlow(d)(null);
      expect(log.at(-1)).toBe(want);
    }
  });
});

describe('deleting the token', () => {
  it('reports a failed delete, keeps trying and counts as signed out only once it worked', async () => {
    vi.useFakeTimers();
    try {
      let failures = 2;
      const reports: number[] = [];
      const eraser = new TokenEraser(
        async () => {
          if (failures-- > 0) throw new Error('keychain locked');
        },
        (_e, attempt) => reports.push(attempt),
      );
      expect(await eraser.erase()).toBe(false);
      expect(eraser.pending).toBe(true);
      await vi.advanceTimersByTimeAsync(500);
      expect([reports, eraser.pending]).toEqual([[1, 2], true]);
      await vi.advanceTimersByTimeAsync(1000);
      expect(eraser.pending).toBe(false);
      await vi.advanceTimersByTimeAsync(60_000);
      expect(reports).toEqual([1, 2]);
    } finally {
      vi.useRealTimers();
    }
  });
});
