// @vitest-environment jsdom
import { act, render, renderHook } from '@testing-library/react';
import { ConnectionQuality, getLogger, LoggerNames, Track } from 'livekit-client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeRoom, FakeTrack } from './room-fake';
import { markLeaving, quietLeaveErrors } from './room-leave-log';
import { useConnectionQuality } from './room-quality';
import { useQualityFallback, useReactionFeed, useStageSpeaker } from './room-stage';
import { useWakeLock } from './room-wake-lock';
import { RoomAudio, TrackVideo } from './tracks';

beforeEach(() => vi.useFakeTimers({ now: 0 }));
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('quiet leave errors', () => {
  it("the closed data channel error is quiet only within 10 s of an own leave", () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    quietLeaveErrors();
    quietLeaveErrors();
    const engine = getLogger(LoggerNames.Engine);
    const closed = "[room=x] publisher data channel 'reliable' closed unexpectedly";
    engine.error(closed);
    expect(error).toHaveBeenCalledTimes(1);
    markLeaving();
    vi.advanceTimersByTime(9_000);
    engine.error(closed);
    engine.error('could not publish');
    expect(error.mock.calls.map((c) => String(c[0]))).toEqual([closed, 'could not publish']);
    vi.advanceTimersByTime(2_000);
    engine.error(closed);
    expect(error).toHaveBeenCalledTimes(3);
    // At debug level the quiet one is still there, as debug.
    const debug = vi.spyOn(console, 'log').mockImplementation(() => {});
    const debugMethod = vi.spyOn(console, 'debug').mockImplementation(() => {});
    engine.setLevel('debug');
    markLeaving();
    engine.error(closed);
    expect(error).toHaveBeenCalledTimes(3);
    expect(debug.mock.calls.length + debugMethod.mock.calls.length).toBe(1);
    engine.setLevel('info');
  });
});

describe('media elements', () => {
  it('attaches the video once, mirrored for the own tile, and detaches on unmount', () => {
    const track = new FakeTrack(Track.Kind.Video, Track.Source.Camera);
    const { container, unmount } = render(<TrackVideo track={track} mirrored />);
    const video = container.querySelector('video')!;
    expect(track.attached.has(video)).toBe(true);
    expect(video.muted && video.autoplay && video.playsInline).toBe(true);
    expect(video.style.transform).toBe('scaleX(-1)');
    unmount();
    expect(track.attached.size).toBe(0);
  });

  it('plays remote microphones from hidden elements with captions, at a gain per owner', () => {
    const t1 = new FakeTrack(Track.Kind.Audio, Track.Source.Microphone);
    const kid = new FakeTrack(Track.Kind.Audio, Track.Source.Microphone);
    const owned = [
      { identity: 'teacher', track: t1 },
      { identity: 'kid', track: kid },
    ];
    const { container, rerender } = render(<RoomAudio owned={owned} gain={(id) => (id === 'teacher' ? 1 : 0.3)} />);
    const els = [...container.querySelectorAll('audio')];
    expect(els.map((a) => [a.hidden, a.volume, a.querySelector('track')?.kind])).toEqual([
      [true, 1, 'captions'],
      [true, 0.3, 'captions'],
    ]);
    rerender(<RoomAudio owned={owned} gain={() => 1} />);
    expect([...container.querySelectorAll('audio')].map((a) => a.volume)).toEqual([1, 1]);
    expect(t1.attached.size + kid.attached.size).toBe(2);
  });
});

describe('tickers', () => {
  it('the stage switches on the 250 ms ticks, not before', () => {
    let speaking = ['a'];
    const present = ['me', 'teacher', 'a', 'b'];
    const { result, rerender } = renderHook(() => useStageSpeaker({ speaking, present, teacherId: 'teacher' }));
    expect(result.current).toBe('a');
    speaking = ['b'];
    rerender();
    act(() => vi.advanceTimersByTime(2_750));
    expect(result.current).toBe('a');
    act(() => vi.advanceTimersByTime(250));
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

describe('the connection quality of a participant', () => {
  it('follows the SDK score', () => {
    const p = new FakeRoom(1, {}, []).join('kid');
    const { result } = renderHook(() => useConnectionQuality(p));
    expect(result.current).toBeNull();
    act(() => p.setQuality(ConnectionQuality.Excellent));
    expect(result.current).toBe(3);
    act(() => p.setQuality(ConnectionQuality.Lost));
    expect(result.current).toBe(1);
  });
});

describe('the wake lock', () => {
  it('is asked for while on, again when the page shows again, and released when off', async () => {
    const released = vi.fn(async () => {});
    const request = vi.fn(async () => ({ release: released }));
    Object.defineProperty(navigator, 'wakeLock', { value: { request }, configurable: true });
    const { rerender } = renderHook((on: boolean) => useWakeLock(on), { initialProps: true });
    await act(async () => {});
    expect(request).toHaveBeenCalledTimes(1);
    await act(async () => void document.dispatchEvent(new Event('visibilitychange')));
    expect(request).toHaveBeenCalledTimes(2);
    rerender(false);
    expect(released).toHaveBeenCalled();
    Object.defineProperty(navigator, 'wakeLock', { value: { request: () => Promise.reject(new Error('no')) }, configurable: true });
    expect(() => rerender(true)).not.toThrow();
  });
});
