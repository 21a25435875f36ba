// The fake clock of the engine tests: every test of the file starts on the
// same morning with timers and Date faked (as the fake board's timers need).

import { afterEach, beforeEach, vi } from 'vitest';

export const BOARD_TEST_START = Date.UTC(2026, 11, 19, 8, 0, 0);

/** Runs what is due now, promise callbacks included. */
export const flush = () => vi.advanceTimersByTimeAsync(0);

/** Installs the fake clock around each test of the calling file. */
export function useBoardTestClock(): void {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
    vi.setSystemTime(BOARD_TEST_START);
  });
  afterEach(() => {
    vi.useRealTimers();
  });
}
