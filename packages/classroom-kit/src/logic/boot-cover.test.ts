import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  BOOT_HOLD_MAX_MS,
  BOOT_SLOW_MS,
  createBootCover,
  finiteAnimationEnd,
  type BootCoverSources,
} from './boot-cover';

interface PageOptions {
  logoEnd?: number | null;
  exitEnd?: number | null;
  hidden?: boolean;
  cover?: boolean;
  fcp?: number | null;
}

// A page on fake timers: the clock is Date.now() from 0, frames run only
// when the test says so.
function fakePage(options: PageOptions = {}) {
  const page = { logoEnd: 1_000, exitEnd: null, hidden: false, cover: true, fcp: null, ...options } as Required<PageOptions>;
  const element = { leaving: false, removed: false };
  const frames = new Map<number, () => void>();
  let nextId = 0;
  const sources: BootCoverSources = {
    now: () => Date.now(),
    setTimer: (fn, ms) => setTimeout(fn, ms),
    clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    requestFrame: (fn) => {
      frames.set(++nextId, fn);
      return nextId;
    },
    cancelFrame: (handle) => frames.delete(handle as number),
    hidden: () => page.hidden,
    cover: () =>
      page.cover && !element.removed
        ? {
            setAttribute: (name) => (element.leaving ||= name === 'data-leaving'),
            remove: () => (element.removed = true),
          }
        : null,
    animationEnd: (part) => (part === 'logo' ? page.logoEnd : page.exitEnd),
    firstPaint: () => page.fcp,
  };
  const cover = createBootCover(sources);
  const gone = vi.fn();
  cover.onBootCoverGone(gone);
  return {
    page,
    cover,
    element,
    gone,
    pendingFrames: () => frames.size,
    frame() {
      const now = [...frames.values()];
      frames.clear();
      for (const fn of now) fn();
    },
  };
}

function released(options: PageOptions = { logoEnd: 0 }) {
  const t = fakePage(options);
  t.cover.releaseBootCover();
  return t;
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  vi.setSystemTime(0);
});

afterEach(() => vi.useRealTimers());

describe('mounting under the cover', () => {
  it.each([
    ['450 ms before the logo is assembled', { logoEnd: 1_000 }, 550],
    ['at once when the entry phase is nearly over', { logoEnd: 300 }, 0],
    ['at once when the animations cannot be read', { logoEnd: null }, 0],
    ['at once on a hidden page', { hidden: true }, 0],
    ['at once without a cover', { cover: false }, 0],
  ])('mounts %s', (_name, options, at) => {
    const { cover } = fakePage(options);
    const mount = vi.fn(() => Date.now());
    cover.whenBootEntrySettles(mount);
    vi.advanceTimersByTime(at > 0 ? at - 1 : 0);
    if (at > 0) expect(mount).not.toHaveBeenCalled();
    vi.advanceTimersByTime(at > 0 ? 1 : 0);
    expect(mount).toHaveBeenCalledOnce();
    expect(mount.mock.results[0]?.value).toBe(at);
  });
});

describe('release', () => {
  it('leaves two frames after a release that comes once the logo is assembled', () => {
    const t = fakePage({ logoEnd: 1_000 });
    vi.advanceTimersByTime(2_000);
    t.cover.releaseBootCover();
    expect(t.cover.bootCoverUp()).toBe(true);
    t.frame();
    expect(t.element.leaving).toBe(false);
    t.frame();
    expect(t.element.leaving).toBe(true);
    expect(t.cover.bootCoverUp()).toBe(false);
    expect(t.gone).toHaveBeenCalledOnce();
  });

  it.each([
    ['the logo animation end', { logoEnd: 1_000 }, 1_000],
    ['first paint + 1,000 ms when the animations cannot be read', { logoEnd: null, fcp: 200 }, 1_200],
    ['release time + 1,000 ms with no paint either', { logoEnd: null, fcp: null }, 1_100],
  ])('waits for the assembly (%s) when released early', (_name, options, assembledAt) => {
    const t = fakePage(options);
    vi.advanceTimersByTime(100);
    t.cover.releaseBootCover();
    expect(t.cover.snapshot().assembledAt).toBe(assembledAt);
    vi.advanceTimersByTime(assembledAt - 100 - 1);
    expect(t.pendingFrames()).toBe(0);
    vi.advanceTimersByTime(1);
    t.frame();
    t.frame();
    expect(t.element.leaving).toBe(true);
  });

  it('counts only the first release and none without a cover', () => {
    const t = fakePage({ logoEnd: 1_000 });
    t.cover.releaseBootCover();
    t.page.logoEnd = 5_000;
    t.cover.releaseBootCover();
    expect(t.cover.snapshot().assembledAt).toBe(1_000);

    const bare = fakePage({ cover: false });
    bare.cover.releaseBootCover();
    expect(bare.cover.snapshot().released).toBe(false);
    expect(bare.cover.bootCoverUp()).toBe(false);
  });

  it.each([
    ['the exit animations end', 400, 450],
    ['700 ms when they cannot be read', null, 750],
    ['700 ms when they are already over', -10, 750],
    ['at most 2,000 ms', 5_000, 2_050],
  ])('removes the cover after %s (+50 ms)', (_name, exitIn, removedAfter) => {
    const t = fakePage({ logoEnd: 0 });
    t.cover.releaseBootCover();
    t.page.exitEnd = exitIn === null ? null : Date.now() + exitIn;
    t.frame();
    t.frame();
    vi.advanceTimersByTime(removedAfter - 1);
    expect(t.element.removed).toBe(false);
    vi.advanceTimersByTime(1);
    expect(t.element.removed).toBe(true);
  });
});

describe('holds', () => {
  it('keeps the cover while a hold is taken and leaves two frames after it ends', () => {
    const t = fakePage({ logoEnd: 0 });
    const release = t.cover.holdBootCover();
    t.cover.releaseBootCover();
    t.frame();
    t.frame();
    expect(t.pendingFrames()).toBe(0);
    expect(t.cover.bootCoverUp()).toBe(true);
    release();
    t.frame();
    t.frame();
    expect(t.element.leaving).toBe(true);
  });

  it('lets a screen mounting during the two-frame wait hold the cover', () => {
    const t = released();
    t.frame();
    const release = t.cover.holdBootCover();
    t.frame();
    expect(t.cover.bootCoverUp()).toBe(true);
    release();
    t.frame();
    t.frame();
    expect(t.element.leaving).toBe(true);
  });

  it('survives a strict-mode double mount: hold, release, hold again', () => {
    const t = released();
    const first = t.cover.holdBootCover();
    first();
    const second = t.cover.holdBootCover();
    first(); // a release works once, so a stale cleanup cannot free the new hold
    t.frame();
    t.frame();
    expect(t.cover.snapshot().holds).toBe(1);
    expect(t.cover.bootCoverUp()).toBe(true);
    second();
    t.frame();
    t.frame();
    expect(t.cover.snapshot().holds).toBe(0);
    expect(t.element.leaving).toBe(true);
  });

  it('restarts the frame wait when another hold ends, leaving only once', () => {
    const t = released();
    const a = t.cover.holdBootCover();
    const b = t.cover.holdBootCover();
    a();
    b();
    t.frame();
    expect(t.pendingFrames()).toBe(1);
    t.frame();
    expect(t.gone).toHaveBeenCalledOnce();
  });

  it(`ends a region's hold by itself after ${BOOT_HOLD_MAX_MS} ms`, () => {
    const t = released();
    const region = t.cover.holdBootCover(BOOT_HOLD_MAX_MS);
    const other = t.cover.holdBootCover();
    vi.advanceTimersByTime(BOOT_HOLD_MAX_MS - 1);
    expect(t.cover.snapshot().holds).toBe(2);
    vi.advanceTimersByTime(1);
    expect(t.cover.snapshot().holds).toBe(1);
    region(); // the late release of an expired hold takes nothing more
    expect(t.cover.snapshot().holds).toBe(1);
    other();
    t.frame();
    t.frame();
    expect(t.element.leaving).toBe(true);
  });
});

describe('slow loading', () => {
  it(`drops the cover with no exit phase after ${BOOT_SLOW_MS} ms`, () => {
    const t = released();
    const onSlow = vi.fn();
    const release = t.cover.holdBootUntilSlow(onSlow);
    vi.advanceTimersByTime(BOOT_SLOW_MS - 1);
    expect(t.cover.bootCoverUp()).toBe(true);
    vi.advanceTimersByTime(1);
    expect(onSlow).toHaveBeenCalledOnce();
    expect(t.element).toEqual({ leaving: false, removed: true });
    expect(t.gone).toHaveBeenCalledOnce();
    release();
    t.frame();
    t.frame();
    expect(t.gone).toHaveBeenCalledOnce();
    expect(t.cover.snapshot().holds).toBe(0);
  });

  it('stays quiet when the loading screen leaves in time', () => {
    const t = released();
    const onSlow = vi.fn();
    t.cover.holdBootUntilSlow(onSlow)();
    t.frame();
    t.frame();
    vi.advanceTimersByTime(BOOT_SLOW_MS);
    expect(onSlow).not.toHaveBeenCalled();
    expect(t.element.leaving).toBe(true);
  });

  it('drops a leaving cover no further', () => {
    const t = released();
    t.frame();
    t.frame();
    t.cover.dropBootCover();
    expect(t.element.removed).toBe(false);
    expect(t.gone).toHaveBeenCalledOnce();
  });

  it('stops the pending leave when dropped during the frame wait', () => {
    const t = released();
    t.frame();
    t.cover.dropBootCover();
    expect(t.pendingFrames()).toBe(0);
    expect(t.element).toEqual({ leaving: false, removed: true });
  });
});

describe('a hidden page', () => {
  it('leaves as soon as released, without animation frames', () => {
    const t = fakePage({ hidden: true, logoEnd: 1_000 });
    const mount = vi.fn();
    t.cover.whenBootEntrySettles(mount);
    expect(mount).toHaveBeenCalledOnce();
    t.cover.releaseBootCover();
    expect(t.cover.snapshot().assembledAt).toBe(0);
    vi.advanceTimersByTime(1);
    expect(t.pendingFrames()).toBe(0);
    expect(t.element.leaving).toBe(true);
  });

  it('still lets a hold taken in the next turn keep the cover', () => {
    const t = fakePage({ hidden: true });
    t.cover.releaseBootCover();
    const release = t.cover.holdBootCover();
    vi.advanceTimersByTime(100);
    expect(t.cover.bootCoverUp()).toBe(true);
    release();
    vi.advanceTimersByTime(1);
    expect(t.element.leaving).toBe(true);
  });
});

describe('gone listeners', () => {
  it('are called once and can unsubscribe', () => {
    const t = released();
    const dropped = vi.fn();
    t.cover.onBootCoverGone(dropped)();
    t.frame();
    t.frame();
    t.cover.dropBootCover();
    expect(t.gone).toHaveBeenCalledOnce();
    expect(dropped).not.toHaveBeenCalled();
  });
});

describe('finiteAnimationEnd', () => {
  const anim = (startTime: number | null, endTime: number) => ({
    startTime,
    effect: { getComputedTiming: () => ({ endTime }) },
  });

  it.each([
    ['no animations', [], null],
    ['the latest start + end', [anim(100, 900), anim(0, 1_200)], 1_200],
    ['skipping endless loops', [anim(0, Number.POSITIVE_INFINITY), anim(50, 950)], 1_000],
    ['skipping animations not started yet', [anim(null, 500)], null],
    ['skipping animations with no effect', [{ startTime: 0, effect: null }], null],
  ])('%s', (_name, list, end) => {
    expect(finiteAnimationEnd(list)).toBe(end);
  });
});
