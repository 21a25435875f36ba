// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render } from '@testing-library/react';
import type { BoardEngine } from '../engine/engine';
import type { EngineState } from '../engine/types';
import { CURSOR_DROP_MS, CURSOR_FADE_MS } from './constants';
import { RemoteCursors } from './RemoteCursors';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

// One writer whose last point came at time 0: faded after 2 s, gone after 6 s.
function fakeEngine(now: () => number) {
  return {
    display: { x: 0, y: 0, zoom: 1 },
    paletteColors: { blue: '#2447C9' },
    subscribe: () => () => {},
    subscribeDraw: () => () => {},
    cursors: () => {
      const age = now();
      return age > CURSOR_DROP_MS ? [] : [{ uid: 'u-b', x: 100, y: 100, color: 'blue', name: '', stale: age > CURSOR_FADE_MS }];
    },
  } as unknown as BoardEngine;
}

describe('RemoteCursors', () => {
  it('drops a faded cursor after 6 s although nobody is writing any more', async () => {
    vi.useFakeTimers();
    const start = Date.now();
    const engine = fakeEngine(() => Date.now() - start);
    // The writer stopped: the engine no longer lists anyone as writing.
    const state = { writingUids: [], options: { showAuthors: false }, perm: { stage: '' } } as unknown as EngineState;
    const { container } = render(<RemoteCursors engine={engine} state={state} />);
    const cursor = () => container.querySelector('.bcursor')?.getAttribute('data-state') ?? null;
    expect(cursor()).toBe('shown');
    await act(() => vi.advanceTimersByTimeAsync(3000));
    expect(cursor()).toBe('hidden');
    await act(() => vi.advanceTimersByTimeAsync(4000));
    expect(cursor()).toBeNull();
    // Nothing shown, nothing ticking.
    expect(vi.getTimerCount()).toBe(0);
  });
});
