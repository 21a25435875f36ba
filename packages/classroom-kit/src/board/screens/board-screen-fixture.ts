// Set-up shared by the tests that render a board screen in jsdom: the
// engine tests' fake clock, no 2D canvas, and the screen torn down after
// each case.

import { cleanup } from '@testing-library/react';
import { afterEach, beforeEach, vi } from 'vitest';
import { useBoardTestClock } from '../engine/fake-clock';

/** Installs the board screen set-up around each test of the calling file. */
export function useBoardScreenSetup(): void {
  useBoardTestClock();
  beforeEach(() => {
    // jsdom has no 2D canvas; the painter skips layers without a context.
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
  });
  afterEach(async () => {
    cleanup();
    // Let the holder release engines between tests.
    await vi.advanceTimersByTimeAsync(10_000);
  });
}
