// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { renderHook } from '@testing-library/react';
import type { FocusView } from '@moravine/classroom-kit/logic/focus';
import { armRetryLock, useRoomFocus, type RoomFocusPort } from './focus-room';

function target() {
  const handlers = new Map<string, (e: Event) => void>();
  return {
    handlers,
    addEventListener: (t: string, f: (e: Event) => void) => void handlers.set(t, f),
    removeEventListener: (t: string) => void handlers.delete(t),
    fire: (type: string, key?: string) => handlers.get(type)?.({ type, key } as unknown as Event),
  };
}

describe('armRetryLock', () => {
  const cases: [string, [string, string?][], number][] = [
    ['a pointer press retries once', [['pointerdown'], ['pointerdown']], 1],
    ['a key press retries', [['keydown', 'a']], 1],
    ['Escape does not, the next key does', [['keydown', 'Escape'], ['keydown', 'Enter']], 1],
    ['nothing pressed, nothing asked', [], 0],
  ];
  for (const [name, events, retries] of cases) {
    it(name, () => {
      const t = target();
      const retryLock = vi.fn();
      armRetryLock({ retryLock }, t as never);
      for (const [type, key] of events) t.fire(type, key);
      expect(retryLock).toHaveBeenCalledTimes(retries);
    });
  }

  it('disarming removes both listeners', () => {
    const t = target();
    armRetryLock({ retryLock: vi.fn() }, t as never)();
    expect(t.handlers.size).toBe(0);
  });
});

describe('useRoomFocus', () => {
  function port() {
    let listener: ((v: FocusView) => void) | null = null;
    let view: FocusView = { focus: 'off', locked: false, failed: false };
    const p = {
      enter: vi.fn(),
      gqlOk: vi.fn(),
      setWsOnline: vi.fn(),
      retryLock: vi.fn(),
      unlockAll: vi.fn(async () => {}),
      view: () => view,
      subscribe: (l: (v: FocusView) => void) => ((listener = l), () => (listener = null)),
      show: (v: FocusView) => ((view = v), listener?.(v)),
    };
    return p as typeof p & RoomFocusPort;
  }

  it('feeds reads and the channel, arms a retry while failed, and unlocks when the screen goes', () => {
    const p = port();
    const t = target();
    const leaving = { current: { offline: false } };
    const { result, rerender, unmount } = renderHook(({ online }) => useRoomFocus(p, online, leaving, t as never), { initialProps: { online: false } });
    result.current({ id: 's1', focusOn: true, captureBlock: false });
    expect(p.enter).toHaveBeenCalledWith({ sessionId: 's1', focusOn: true, captureBlock: false });
    expect(p.gqlOk).toHaveBeenCalledTimes(1);
    rerender({ online: true });
    expect(p.setWsOnline.mock.calls).toEqual([[false], [true]]);

    p.show({ focus: 'on', locked: false, failed: true });
    t.fire('pointerdown');
    expect(p.retryLock).toHaveBeenCalledTimes(1);

    leaving.current.offline = true;
    unmount();
    expect(p.unlockAll).toHaveBeenCalledWith({ offline: true });
    expect(t.handlers.size).toBe(0);
  });
});
