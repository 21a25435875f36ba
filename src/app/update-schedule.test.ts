import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CHECK_EVERY_MS, FIRST_CHECK_MS, createUpdateSchedule } from './update-schedule';

function rig(inShell = true) {
  const check = vi.fn();
  const applyProgress = vi.fn();
  const log = { warn: vi.fn(), error: vi.fn() };
  const unlisten = vi.fn();
  const listeners: Array<(payload: unknown) => void> = [];
  let confirm!: () => void;
  let refuse!: (e: unknown) => void;
  const listenProgress = vi.fn(
    (cb: (payload: unknown) => void) =>
      new Promise<() => void>((ok, fail) => {
        listeners.push(cb);
        confirm = () => ok(unlisten);
        refuse = fail;
      }),
  );
  const start = createUpdateSchedule({ inShell, check, applyProgress, listenProgress, console: log });
  return { start, check, applyProgress, log, unlisten, listenProgress, listeners, confirm: () => confirm(), refuse: (e: unknown) => refuse(e) };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('the update schedule', () => {
  it('does nothing outside the shell', async () => {
    const r = rig(false);
    const release = r.start();
    await vi.advanceTimersByTimeAsync(CHECK_EVERY_MS * 2);
    release();
    expect(r.check).not.toHaveBeenCalled();
    expect(r.listenProgress).not.toHaveBeenCalled();
  });

  it('checks at 10 s, then every 10 minutes from the start', async () => {
    const r = rig();
    r.start();
    await vi.advanceTimersByTimeAsync(FIRST_CHECK_MS - 1);
    expect(r.check).toHaveBeenCalledTimes(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(r.check).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(CHECK_EVERY_MS - FIRST_CHECK_MS);
    expect(r.check).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(CHECK_EVERY_MS);
    expect(r.check).toHaveBeenCalledTimes(3);
  });

  it('keeps one set of timers and one listener for all references', async () => {
    const r = rig();
    const a = r.start();
    const b = r.start();
    r.confirm();
    await vi.advanceTimersByTimeAsync(FIRST_CHECK_MS);
    expect(r.check).toHaveBeenCalledTimes(1);
    expect(r.listenProgress).toHaveBeenCalledTimes(1);
    // A release called twice counts once: b still holds the schedule.
    a();
    a();
    await vi.advanceTimersByTimeAsync(CHECK_EVERY_MS);
    expect(r.check).toHaveBeenCalledTimes(2);
    expect(r.unlisten).not.toHaveBeenCalled();
    b();
    expect(r.unlisten).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(CHECK_EVERY_MS * 3);
    expect(r.check).toHaveBeenCalledTimes(2);
    // A new first reference starts afresh.
    r.start();
    await vi.advanceTimersByTimeAsync(FIRST_CHECK_MS);
    expect(r.check).toHaveBeenCalledTimes(3);
    expect(r.listenProgress).toHaveBeenCalledTimes(2);
  });

  it('unsubscribes at once when released before the listener was confirmed', async () => {
    const r = rig();
    r.start()();
    expect(r.unlisten).not.toHaveBeenCalled();
    r.confirm();
    await vi.advanceTimersByTimeAsync(0);
    expect(r.unlisten).toHaveBeenCalledTimes(1);
    r.listeners[0]!({ phase: 'success', version: '1.1.0', downloaded: 0, total: null, code: null });
    expect(r.applyProgress).not.toHaveBeenCalled();
  });

  it('hands well-formed progress to the store and drops the rest', async () => {
    const r = rig();
    r.start();
    r.confirm();
    const hear = r.listeners[0]!;
    hear({ phase: 'downloading', version: '1.1.0', downloaded: 10, total: null, code: null });
    hear({ phase: 'rebooting' });
    hear('downloading');
    expect(r.applyProgress.mock.calls).toEqual([[{ phase: 'downloading', version: '1.1.0', downloaded: 10, total: null, code: null }]]);
  });

  it('logs a subscription that fails and still checks', async () => {
    const r = rig();
    r.start();
    r.refuse('no events');
    await vi.advanceTimersByTimeAsync(FIRST_CHECK_MS);
    expect(r.log.warn).toHaveBeenCalledWith('[update] không nghe được tiến độ updater', 'no events');
    expect(r.check).toHaveBeenCalledTimes(1);
  });
});
