// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useQualityFallback, useReactionFeed, useStageSpeaker } from './useStage';

beforeEach(() => vi.useFakeTimers({ now: 0, toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date', 'requestAnimationFrame', 'cancelAnimationFrame'] }));
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('tickers', () => {
  it.each([
    ['visible', 'in view', 16],
    ['hidden', 'in view', 0],
    ['visible', 'hidden', 0],
  ] as const)('the stage switches on the 250 ms ticks, not before; on a %s page with its part %s it lands %i ms later', (visibility, part, frameMs) => {
    vi.spyOn(document, 'visibilityState', 'get').mockReturnValue(visibility);
    let speaking = ['a'];
    const present = ['me', 'teacher', 'a', 'b'];
    const { result, rerender } = renderHook(() => useStageSpeaker({ speaking, present, teacherId: 'teacher' }, part === 'in view'));
    expect(result.current).toBe('a');
    speaking = ['b'];
    rerender();
    act(() => vi.advanceTimersByTime(2_750));
    expect(result.current).toBe('a');
    act(() => vi.advanceTimersByTime(250));
    if (frameMs > 0) {
      // Decided on the tick, drawn at the start of the next frame.
      expect(result.current).toBe('a');
      act(() => vi.advanceTimersByTime(frameMs));
    }
    expect(result.current).toBe('b');
  });

  it('the fallback samples the own quality only while connected', () => {
    const { result, rerender } = renderHook((p: { on: boolean; q: 1 | 3 }) => useQualityFallback(p.on, p.q), { initialProps: { on: false, q: 1 } });
    act(() => vi.advanceTimersByTime(20_000));
    expect(result.current.level).toBe(0);
    rerender({ on: true, q: 1 });
    act(() => vi.advanceTimersByTime(5_250));
    expect(result.current).toEqual({ level: 1, episodes: 1 });
  });

  it('a reaction shows for 3 s, and a newer one restarts the time', () => {
    const { result } = renderHook(() => useReactionFeed<string>());
    act(() => result.current.push('kid', '👍'));
    act(() => vi.advanceTimersByTime(2_000));
    act(() => result.current.push('kid', '❤️'));
    act(() => vi.advanceTimersByTime(2_000));
    expect(result.current.active.get('kid')).toBe('❤️');
    act(() => vi.advanceTimersByTime(1_000));
    expect(result.current.active.has('kid')).toBe(false);
    expect(result.current.stamps.get('kid')).toBe('2');
  });
});
