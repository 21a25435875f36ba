import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { StudentFocus } from '@moravine/classroom-kit/logic/focus';
import { leaveByChoice, removedFromClass, type LeavePorts } from './room-leave';
import { CLOSE_LEAVE_MS } from './window-close';

function ports(focus: StudentFocus, leave: () => Promise<unknown>) {
  const calls: string[] = [];
  const p: LeavePorts = {
    focus: () => focus,
    unlockAll: async () => void calls.push('unlock'),
    leaveSession: (id) => {
      calls.push(`leave ${id}`);
      return leave();
    },
    goHome: () => void calls.push('home'),
    clearJoin: () => void calls.push('clear'),
  };
  return { p, calls };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('leaving by choice', () => {
  it.each<StudentFocus>(['locking', 'on'])('is refused while focus is %s', async (f) => {
    const { p, calls } = ports(f, async () => true);
    await expect(leaveByChoice('ses-1', p)).resolves.toBe(false);
    expect(calls).toEqual([]);
  });

  it.each<[string, () => Promise<unknown>]>([
    ['answered', async () => true],
    ['failed', async () => Promise.reject(new Error('offline'))],
  ])('unlocks, leaves, goes home, then clears the join (leave %s)', async (_w, leave) => {
    for (const f of ['off', 'unlockedOffline'] as StudentFocus[]) {
      const { p, calls } = ports(f, leave);
      await expect(leaveByChoice('ses-1', p)).resolves.toBe(true);
      expect(calls).toEqual(['unlock', 'leave ses-1', 'home', 'clear']);
    }
  });

  it('tells the school only once the focus lock is released', async () => {
    const { p, calls } = ports('off', async () => true);
    let unlocked!: () => void;
    p.unlockAll = () => new Promise<void>((r) => (unlocked = () => (calls.push('unlock'), r())));
    const done = leaveByChoice('ses-1', p);
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toEqual([]);
    unlocked();
    await expect(done).resolves.toBe(true);
    expect(calls).toEqual(['unlock', 'leave ses-1', 'home', 'clear']);
  });

  it('waits for a leave that never answers at most CLOSE_LEAVE_MS', async () => {
    const { p, calls } = ports('off', () => new Promise(() => {}));
    let done = false;
    void leaveByChoice('ses-1', p).then(() => (done = true));
    await vi.advanceTimersByTimeAsync(CLOSE_LEAVE_MS - 1);
    expect(done).toBe(false);
    expect(calls).toEqual(['unlock', 'leave ses-1']);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(true);
    expect(calls).toEqual(['unlock', 'leave ses-1', 'home', 'clear']);
  });
});

describe('removal', () => {
  it('releases the focus lock itself before the stay is cleared', () => {
    const calls: string[] = [];
    removedFromClass({
      unlockAll: async () => void calls.push('unlock'),
      clearTicket: () => void calls.push('ticket'),
      clearJoin: () => void calls.push('join'),
      setBlock: (b) => void calls.push(b),
    });
    expect(calls).toEqual(['unlock', 'ticket', 'join', 'REMOVED']);
  });

  it('a failing unlock still ends the stay', async () => {
    const calls: string[] = [];
    removedFromClass({
      unlockAll: () => Promise.reject(new Error('plugin gone')),
      clearTicket: () => void calls.push('ticket'),
      clearJoin: () => void calls.push('join'),
      setBlock: (b) => void calls.push(b),
    });
    await vi.runAllTimersAsync();
    expect(calls).toEqual(['ticket', 'join', 'REMOVED']);
  });
});
