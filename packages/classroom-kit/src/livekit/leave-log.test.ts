// @vitest-environment jsdom
import { getLogger, LoggerNames } from 'livekit-client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { markLeaving, quietLeaveErrors } from './leave-log';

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
