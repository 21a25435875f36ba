import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeNative, fakeStorage } from '../lib/fake-native';
import { DEFAULT_SETTINGS } from '../lib/settings';
import { createShell } from '../lib/shell';
import { CLOSE_LEAVE_MS, closeBlocked, leaveOnClose, type CloseView } from './window-close';

const OPEN: CloseView = { locked: false, state: 'idle' };

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('closeBlocked', () => {
  it.each([
    [{ locked: true, state: 'locked' }, true],
    [{ locked: false, state: 'locking' }, true],
    [{ locked: true, state: 'unlocking' }, true],
    [{ locked: false, state: 'unlocking' }, false],
    [{ locked: false, state: 'idle' }, false],
  ])('%o -> %s', (view, want) => {
    expect(closeBlocked(view)).toBe(want);
  });
});

describe('leaveOnClose', () => {
  it.each([
    ['no photo waits: leaves without asking', false, true, false, 1],
    ['photos wait and the student stays: nothing happens', true, false, true, 0],
    ['photos wait and the student closes anyway: leaves', true, true, false, 1],
  ])('%s', async (_what, waiting, closeAnyway, keptOpen, leaves) => {
    const leave = vi.fn(async () => {});
    const confirm = vi.fn(() => closeAnyway);
    await expect(leaveOnClose('s-1', () => OPEN, leave, { waiting: () => waiting, confirm })()).resolves.toBe(keptOpen);
    expect([leave.mock.calls.length, confirm.mock.calls.length]).toEqual([leaves, waiting ? 1 : 0]);
  });

  it('keeps the window without leaving while the lock holds', async () => {
    const leave = vi.fn();
    await expect(leaveOnClose('s-1', () => ({ locked: false, state: 'locking' }), leave)()).resolves.toBe(true);
    expect(leave).not.toHaveBeenCalled();
  });

  it('reads the view at the moment of the request', async () => {
    let view: CloseView = { locked: true, state: 'locked' };
    const handler = leaveOnClose('s-1', () => view, async () => {});
    view = OPEN;
    await expect(handler()).resolves.toBe(false);
  });

  it.each<[string, (id: string) => unknown]>([
    ['answers', async () => ({ ok: true })],
    ['fails', () => Promise.reject('network down')],
    ['throws', () => {
      throw new Error('no session');
    }],
  ])('closes as soon as leave %s', async (_name, leave) => {
    const spy = vi.fn(leave);
    const answer = vi.fn();
    void leaveOnClose('s-1', () => OPEN, spy)().then(answer);
    await vi.advanceTimersByTimeAsync(0);
    expect(spy).toHaveBeenCalledExactlyOnceWith('s-1');
    expect(answer).toHaveBeenCalledExactlyOnceWith(false);
  });

  it('gives up waiting for leave after the limit', async () => {
    const answer = vi.fn();
    void leaveOnClose('s-1', () => OPEN, () => new Promise(() => {}))().then(answer);
    await vi.advanceTimersByTimeAsync(CLOSE_LEAVE_MS - 1);
    expect(answer).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(answer).toHaveBeenCalledExactlyOnceWith(false);
  });
});

describe('closing the shell window in class', () => {
  function classWindow(view: CloseView, leave: (id: string) => unknown) {
    const native = fakeNative();
    const shell = createShell({
      ipc: native.ipc,
      storage: fakeStorage(),
      crypto: globalThis.crypto,
      userAgent: '',
      settings: DEFAULT_SETTINGS,
    });
    shell.onWindowCloseRequested(leaveOnClose('s-1', () => view, leave));
    return {
      async close() {
        await vi.advanceTimersByTimeAsync(0);
        native.emit('window://close-requested', {});
        await vi.advanceTimersByTimeAsync(0);
      },
      destroyed: () => native.callsOf('plugin:window|destroy').length,
    };
  }

  it.each(['locked', 'locking'])('stays open while the lock is %s', async (state) => {
    const leave = vi.fn();
    const win = classWindow({ locked: state === 'locked', state }, leave);
    await win.close();
    await vi.advanceTimersByTimeAsync(CLOSE_LEAVE_MS * 2);
    expect(win.destroyed()).toBe(0);
    expect(leave).not.toHaveBeenCalled();
  });

  it('closes after 1.5 seconds without network', async () => {
    const leave = vi.fn(() => new Promise(() => {}));
    const win = classWindow(OPEN, leave);
    await win.close();
    expect(leave).toHaveBeenCalledExactlyOnceWith('s-1');
    await vi.advanceTimersByTimeAsync(1_499);
    expect(win.destroyed()).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(win.destroyed()).toBe(1);
  });
});
