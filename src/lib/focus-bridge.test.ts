import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeNative } from './fake-native';
import { FOCUS_CHANGED_EVENT, createShellFocusBridge, focusChangeOf } from './focus-bridge';

const flush = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
const AT = 1_700_000_000_000;

afterEach(() => {
  vi.restoreAllMocks();
});

describe('focusChangeOf', () => {
  it.each<[string, unknown, unknown]>([
    ['left the app', { type: 'lost', cause: 'LEFT_APP', at: AT }, { type: 'lost', cause: 'LEFT_APP', at: new Date(AT) }],
    ['switched window', { type: 'lost', cause: 'SWITCHED_WINDOW', at: AT }, { type: 'lost', cause: 'SWITCHED_WINDOW', at: new Date(AT) }],
    ['returned', { type: 'returned', at: AT }, { type: 'returned', at: new Date(AT) }],
    ['screens', { type: 'screens', count: 2, at: AT }, { type: 'screens', count: 2, at: new Date(AT) }],
    ['an unknown cause', { type: 'lost', cause: 'MINIMISED', at: AT }, null],
    ['a fractional screen count', { type: 'screens', count: 1.5, at: AT }, null],
    ['a time as text', { type: 'returned', at: '2024-01-01' }, null],
    ['an unknown type', { type: 'gone', at: AT }, null],
    ['null', null, null],
  ])('%s', (_name, payload, want) => {
    expect(focusChangeOf(payload)).toEqual(want);
  });
});

describe('shell focus bridge', () => {
  it.each([
    [null, []],
    [['lock', 'capture-block'], ['lock', 'capture-block']],
  ])('capabilities from %o', async (answer, want) => {
    const native = fakeNative();
    native.answer('plugin:focus-lock|capabilities', () => answer);
    await expect(createShellFocusBridge(native.ipc).capabilities()).resolves.toEqual(want);
  });

  it('sends lock, unlock and capture block', async () => {
    const native = fakeNative();
    const bridge = createShellFocusBridge(native.ipc);
    await bridge.lock();
    await bridge.setCaptureBlock(true);
    await bridge.unlock();
    expect(native.calls).toEqual([
      ['plugin:focus-lock|lock', {}],
      ['plugin:focus-lock|set_capture_block', { on: true }],
      ['plugin:focus-lock|unlock', {}],
    ]);
  });

  it.each(['capabilities', 'lock', 'unlock'] as const)('passes the native error of %s on', async (name) => {
    const native = fakeNative();
    native.answer(`plugin:focus-lock|${name}`, () => {
      throw 'accessibility permission missing';
    });
    await expect(createShellFocusBridge(native.ipc)[name]()).rejects.toBe('accessibility permission missing');
  });

  it('delivers changes with dates and skips malformed ones', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const native = fakeNative();
    const listener = vi.fn();
    const off = createShellFocusBridge(native.ipc).subscribe(listener);
    await flush();
    native.emit(FOCUS_CHANGED_EVENT, { type: 'bogus' });
    native.emit(FOCUS_CHANGED_EVENT, { type: 'returned', at: AT });
    off();
    native.emit(FOCUS_CHANGED_EVENT, { type: 'returned', at: AT + 1 });
    expect(listener).toHaveBeenCalledExactlyOnceWith({ type: 'returned', at: new Date(AT) });
  });

  it('unsubscribes before the native listener is in place', async () => {
    const native = fakeNative();
    createShellFocusBridge(native.ipc).subscribe(vi.fn())();
    await flush();
    expect(native.listening(FOCUS_CHANGED_EVENT)).toBe(0);
  });
});
