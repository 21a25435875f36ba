// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { MediaButtonsInputs } from './use-media-buttons';
import { useMediaButtons } from './use-media-buttons';

afterEach(() => vi.useRealTimers());

const local = (micOn: boolean, camOn: boolean) => ({ identity: 'u-an', name: 'An', isLocal: true, micOn, camOn, videoTrack: null, quality: null, speaking: false });

function setup(o: Partial<MediaButtonsInputs> = {}) {
  const inputs: MediaButtonsInputs = {
    media: { micOn: false, camOn: true },
    onMediaChange: vi.fn(),
    view: { local: local(false, false), micProblem: null, camProblem: null, retryMedia: vi.fn() },
    inRoom: true,
    onMicTry: vi.fn(),
    ...o,
  };
  const hook = renderHook((i: MediaButtonsInputs) => useMediaButtons(i), { initialProps: inputs });
  return { hook, inputs };
}

describe('the media buttons over time', () => {
  it('busy: the allow band from 2 s, a retry state from 15 s whose press retries', () => {
    vi.useFakeTimers();
    const { hook, inputs } = setup();
    expect(hook.result.current.cam.state.busy).toBe(true);
    expect(hook.result.current.permHint).toBe(false);
    act(() => void vi.advanceTimersByTime(1_999));
    expect(hook.result.current.permHint).toBe(false);
    act(() => void vi.advanceTimersByTime(1));
    expect(hook.result.current.permHint).toBe(true);
    act(() => void vi.advanceTimersByTime(13_000));
    expect(hook.result.current.cam.state).toEqual({ on: false, busy: false, error: false, retry: true });
    expect(hook.result.current.permHint).toBe(false);
    act(() => hook.result.current.cam.press());
    expect(inputs.view.retryMedia).toHaveBeenCalledWith('cam');
    expect(inputs.onMediaChange).not.toHaveBeenCalled();
  });

  it('pressing the mic on asks for it and tells the room it was tried; the server turning it off drops the wish', () => {
    const { hook, inputs } = setup();
    act(() => hook.result.current.mic.press());
    expect(inputs.onMediaChange).toHaveBeenCalledWith({ micOn: true, camOn: true });
    expect(inputs.onMicTry).toHaveBeenCalledTimes(1);
    const on = { ...inputs, media: { micOn: true, camOn: true }, view: { ...inputs.view, local: local(true, true) } };
    hook.rerender(on);
    expect(hook.result.current.mic.state.on).toBe(true);
    hook.rerender({ ...on, view: { ...on.view, local: local(false, true) } });
    expect(inputs.onMediaChange).toHaveBeenLastCalledWith({ micOn: false, camOn: true });
  });

  it('a blocked camera: the error state, and a press retries with the wish on', () => {
    const { hook, inputs } = setup({ media: { micOn: false, camOn: false }, view: { local: local(false, false), micProblem: null, camProblem: 'blocked', retryMedia: vi.fn() } });
    expect(hook.result.current.cam.state).toEqual({ on: false, busy: false, error: true, retry: true });
    act(() => hook.result.current.cam.press());
    expect(inputs.onMediaChange).toHaveBeenCalledWith({ micOn: false, camOn: true });
    expect(inputs.view.retryMedia).toHaveBeenCalledWith('cam');
  });
});
