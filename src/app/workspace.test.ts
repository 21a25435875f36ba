import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SyncHandlers } from '@moravine/classroom-kit/board/sync';
import { ENSURE_RETRY_MS, WORK_DRAIN_MS, Workspace } from './workspace';

class FakeSync {
  stopped = 0;
  handlers: SyncHandlers = {};
  state = { pending: 2, status: 'online' };
  private subs = new Set<() => void>();
  start() {}
  stop() {
    this.stopped++;
  }
  attach(h: SyncHandlers) {
    this.handlers = h;
  }
  subscribe = (fn: () => void) => {
    this.subs.add(fn);
    return () => this.subs.delete(fn);
  };
  getState() {
    return this.state as never;
  }
  set(s: Partial<FakeSync['state']>) {
    this.state = { ...this.state, ...s };
    for (const f of [...this.subs]) f();
  }
}

function rig(answers: (() => Promise<{ id: string } | null>)[]) {
  const log: string[] = [];
  const syncs: FakeSync[] = [];
  let n = 0;
  const w = new Workspace<{ id: string }, FakeSync, string>({
    ensure: () => {
      log.push(`ensure ${Date.now()}`);
      return answers[Math.min(n++, answers.length - 1)]!();
    },
    stopDraining: (id) => log.push(`stopDraining ${id}`),
    createSync: () => {
      const s = new FakeSync();
      syncs.push(s);
      return s;
    },
    makeController: (_s, b) => `ctl ${b.id}`,
    disposeController: (c) => log.push(`dispose ${c}`),
    sessionLost: (r) => log.push(`lost ${r}`),
  });
  return { w, log, syncs };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(0);
});
afterEach(() => vi.useRealTimers());

describe('the work board', () => {
  it('asks again every 5 s until the school answers, then stops the old drain and syncs', async () => {
    const r = rig([() => Promise.reject(new Error('net')), async () => null, async () => ({ id: 'w1' })]);
    r.w.start();
    await vi.advanceTimersByTimeAsync(ENSURE_RETRY_MS * 3);
    expect(r.log).toEqual(['ensure 0', `ensure ${ENSURE_RETRY_MS}`, `ensure ${2 * ENSURE_RETRY_MS}`, 'stopDraining w1']);
    expect(r.w.current()).toMatchObject({ board: { id: 'w1' }, controller: 'ctl w1' });
  });

  it.each<[string, (s: FakeSync) => void, number]>([
    ['nothing pending', (s) => s.set({ pending: 0 }), 1_000],
    ['the sync closed', (s) => s.set({ status: 'closed' }), 1_000],
    ['still pending at the cap', () => {}, WORK_DRAIN_MS],
  ])('leaving disposes the controller and stops the sync once drained: %s', async (_w, act, at) => {
    const r = rig([async () => ({ id: 'w1' })]);
    r.w.start();
    await vi.advanceTimersByTimeAsync(0);
    r.w.leave();
    expect(r.log).toContain('dispose ctl w1');
    const s = r.syncs[0]!;
    await vi.advanceTimersByTimeAsync(at - 1);
    if (at === WORK_DRAIN_MS) expect(s.stopped).toBe(0);
    act(s);
    await vi.advanceTimersByTimeAsync(1);
    expect(s.stopped).toBe(1);
    expect(r.w.current().sync).toBeNull();
  });

  it('leaving while still asking asks no more', async () => {
    const r = rig([async () => null]);
    r.w.start();
    await vi.advanceTimersByTimeAsync(1);
    r.w.leave();
    await vi.advanceTimersByTimeAsync(ENSURE_RETRY_MS * 4);
    expect(r.log).toEqual(['ensure 0']);
  });

  it('a signed-out close ends the session, another close does not', async () => {
    const r = rig([async () => ({ id: 'w1' })]);
    r.w.start();
    await vi.advanceTimersByTimeAsync(0);
    r.syncs[0]!.handlers.onClosed?.(4404, '');
    r.syncs[0]!.handlers.onClosed?.(4401, 'SESSION_EXPIRED');
    expect(r.log.filter((l) => l.startsWith('lost'))).toEqual(['lost EXPIRED']);
  });
});
