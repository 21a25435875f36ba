// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render } from '@testing-library/react';
import { StrictMode, type ReactNode } from 'react';
import { BOOT_HOLD_MAX_MS, setPageBootCover, type BootCover } from '../logic/boot-cover';
import { timerBootCover } from '../logic/boot-cover-fake';
import { BootCoverRelease, useBootHold } from './boot-cover-release';

let cover: BootCover;

// Frames run as timers here; the machine's own tests cover the frame order.
beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  vi.setSystemTime(0);
  cover = timerBootCover().cover;
  setPageBootCover(cover);
});

afterEach(() => {
  cleanup();
  setPageBootCover(null);
  vi.useRealTimers();
});

function Region({ pending, maxMs }: { pending: boolean; maxMs?: number }) {
  useBootHold(pending, maxMs);
  return null;
}

const strict = (node: ReactNode) => render(<StrictMode>{node}</StrictMode>);

describe('BootCoverRelease', () => {
  it('releases once, after the screens before it took their holds', () => {
    strict(
      <>
        <Region pending />
        <BootCoverRelease />
      </>,
    );
    expect(cover.snapshot()).toMatchObject({ released: true, holds: 1 });
    act(() => vi.advanceTimersByTime(1_000));
    expect(cover.bootCoverUp()).toBe(true);
  });

  it('lets the cover leave when nothing holds it', () => {
    strict(<BootCoverRelease />);
    act(() => vi.advanceTimersByTime(100));
    expect(cover.bootCoverUp()).toBe(false);
  });
});

describe('useBootHold', () => {
  it('keeps one hold through a strict-mode double mount and frees it when loaded', () => {
    const view = strict(<Region pending />);
    expect(cover.snapshot().holds).toBe(1);
    view.rerender(
      <StrictMode>
        <Region pending={false} />
      </StrictMode>,
    );
    expect(cover.snapshot().holds).toBe(0);
  });

  it('frees the hold on unmount', () => {
    const view = strict(<Region pending />);
    view.unmount();
    expect(cover.snapshot().holds).toBe(0);
  });

  it('takes no hold when not pending or once the cover has gone', () => {
    strict(<Region pending={false} />);
    expect(cover.snapshot().holds).toBe(0);
    cover.dropBootCover();
    strict(<Region pending />);
    expect(cover.snapshot().holds).toBe(0);
  });

  it(`gives up after ${BOOT_HOLD_MAX_MS} ms in all, even when pending comes back`, () => {
    const view = strict(<Region pending />);
    act(() => vi.advanceTimersByTime(5_000));
    view.rerender(<StrictMode><Region pending={false} /></StrictMode>);
    view.rerender(<StrictMode><Region pending /></StrictMode>);
    expect(cover.snapshot().holds).toBe(1);
    act(() => vi.advanceTimersByTime(BOOT_HOLD_MAX_MS - 5_000));
    expect(cover.snapshot().holds).toBe(0);
  });

  it('honours a shorter limit', () => {
    strict(<Region pending maxMs={1_000} />);
    act(() => vi.advanceTimersByTime(1_000));
    expect(cover.snapshot().holds).toBe(0);
  });
});
