// The boot cover: one loading indicator from the first paint until the first
// screen has its data. The entry page draws it with style rules alone; this
// module decides when the application mounts under it and when it leaves.
// Everything it touches (clock, timers, frames, animations, visibility, the
// cover element) comes in as sources, so the decisions run on fakes in tests.

export const BOOT_COVER_ID = 'boot-cover';
/** Entry phase length when the animations cannot be read. */
export const BOOT_ASSEMBLY_MS = 1_000;
/** Exit phase length when the animations cannot be read. */
export const BOOT_EXIT_FALLBACK_MS = 700;
/** The cover is removed at most this long (plus the margin) after it starts to leave. */
export const BOOT_EXIT_CAP_MS = 2_000;
export const BOOT_EXIT_MARGIN_MS = 50;
/** The application mounts this long before the entry phase ends. */
export const BOOT_MOUNT_LEAD_MS = 450;
/** Longest hold of the cover by one waiting region. */
export const BOOT_HOLD_MAX_MS = 8_000;
/** The loading screen offers a reload after this long. */
export const BOOT_SLOW_MS = 15_000;
/** The page's boot check shows its fallback if nothing is mounted by then. */
export const BOOT_CHECK_WAIT_MS = 15_000;
/** The cover's paragraph fades in after this delay (a style rule of the page). */
export const BOOT_LATE_TEXT_MS = 2_800;
/** A resume mark younger than this skips the entry phase. */
export const BOOT_RESUME_WINDOW_MS = 10_000;
export const BOOT_RESUME_KEY = 'moravine.boot-resume';
export const BOOT_RESUME_PARAM = 'boot-resume';
/** Attribute that starts the exit phase. */
export const BOOT_LEAVING_ATTR = 'data-leaving';

export interface BootCoverElement {
  setAttribute(name: string, value: string): void;
  remove(): void;
}

/** Which finite animations to read: the logo's subtree, or that plus the cover itself. */
export type BootAnimationPart = 'logo' | 'exit';

export interface BootCoverSources {
  /** Page clock in milliseconds (the animations' time line). */
  now(): number;
  setTimer(fn: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  requestFrame(fn: () => void): unknown;
  cancelFrame(handle: unknown): void;
  hidden(): boolean;
  /** The cover element while it is in the page. */
  cover(): BootCoverElement | null;
  /** End of the finite animations on the page clock, or null when none can be read. */
  animationEnd(part: BootAnimationPart): number | null;
  /** First contentful paint on the page clock, or null when there is none. */
  firstPaint(): number | null;
}

export interface BootCoverSnapshot {
  holds: number;
  released: boolean;
  assembledAt: number;
  leaving: boolean;
}

export interface BootCover {
  whenBootEntrySettles(mount: () => void): void;
  releaseBootCover(): void;
  /** Returns a release that works once; with `maxMs` the hold also ends by itself. */
  holdBootCover(maxMs?: number): () => void;
  /** The loading screen's hold: after `BOOT_SLOW_MS` it drops the cover and calls `onSlow`. */
  holdBootUntilSlow(onSlow: () => void): () => void;
  dropBootCover(): void;
  bootCoverUp(): boolean;
  onBootCoverGone(listener: () => void): () => void;
  snapshot(): BootCoverSnapshot;
}

export function createBootCover(src: BootCoverSources): BootCover {
  let holds = 0;
  let released = false;
  let assembledAt = Number.POSITIVE_INFINITY;
  let leaving = false;
  // The two-frame wait before leaving; a hidden page runs no frames, so
  // there the wait goes through timers and the cover still leaves.
  let frame: { handle: unknown; timer: boolean } | null = null;
  let assemblyTimer: unknown = null;
  let gone = new Set<() => void>();

  const cancelFrame = () => {
    if (!frame) return;
    if (frame.timer) src.clearTimer(frame.handle);
    else src.cancelFrame(frame.handle);
    frame = null;
  };

  const nextFrame = (fn: () => void) => {
    const timer = src.hidden();
    const own = { handle: null as unknown, timer };
    const run = () => {
      if (frame === own) frame = null;
      fn();
    };
    own.handle = timer ? src.setTimer(run, 0) : src.requestFrame(run);
    frame = own;
  };

  const stopTimers = () => {
    cancelFrame();
    if (assemblyTimer !== null) src.clearTimer(assemblyTimer);
    assemblyTimer = null;
  };

  const callGone = () => {
    const listeners = gone;
    gone = new Set();
    for (const fn of listeners) fn();
  };

  const leave = () => {
    const cover = src.cover();
    if (!cover) return;
    leaving = true;
    stopTimers();
    callGone();
    cover.setAttribute(BOOT_LEAVING_ATTR, '');
    const end = src.animationEnd('exit');
    const left = end === null ? 0 : end - src.now();
    const wait = left > 0 ? left : BOOT_EXIT_FALLBACK_MS;
    src.setTimer(() => cover.remove(), Math.min(wait, BOOT_EXIT_CAP_MS) + BOOT_EXIT_MARGIN_MS);
  };

  const tryLeave = () => {
    if (!released || leaving || holds > 0) return;
    const early = assembledAt - src.now();
    if (early > 0) {
      // Still assembling: come back when the entry phase is over.
      if (assemblyTimer === null) {
        assemblyTimer = src.setTimer(() => {
          assemblyTimer = null;
          tryLeave();
        }, early);
      }
      return;
    }
    cancelFrame();
    // Two frames, so a screen that mounts in the next render takes its hold first.
    nextFrame(() =>
      nextFrame(() => {
        if (holds === 0 && !leaving) leave();
      }),
    );
  };

  const holdBootCover = (maxMs?: number) => {
    holds += 1;
    let done = false;
    let limit: unknown = null;
    const release = () => {
      if (done) return;
      done = true;
      if (limit !== null) src.clearTimer(limit);
      holds -= 1;
      tryLeave();
    };
    if (maxMs !== undefined) limit = src.setTimer(release, maxMs);
    return release;
  };

  const dropBootCover = () => {
    const cover = src.cover();
    if (leaving || !cover) return;
    leaving = true;
    stopTimers();
    callGone();
    cover.remove();
  };

  return {
    whenBootEntrySettles(mount) {
      const end = src.cover() && !src.hidden() ? src.animationEnd('logo') : null;
      const wait = end === null ? 0 : end - BOOT_MOUNT_LEAD_MS - src.now();
      if (wait > 0) src.setTimer(mount, wait);
      else mount();
    },

    releaseBootCover() {
      if (released || !src.cover()) return;
      released = true;
      if (src.hidden()) assembledAt = 0;
      else assembledAt = src.animationEnd('logo') ?? (src.firstPaint() ?? src.now()) + BOOT_ASSEMBLY_MS;
      tryLeave();
    },

    holdBootCover,

    holdBootUntilSlow(onSlow) {
      const release = holdBootCover();
      const slow = src.setTimer(() => {
        dropBootCover();
        release();
        onSlow();
      }, BOOT_SLOW_MS);
      return () => {
        src.clearTimer(slow);
        release();
      };
    },

    dropBootCover,

    bootCoverUp: () => !leaving && src.cover() !== null,

    onBootCoverGone(listener) {
      const own = () => listener();
      gone.add(own);
      return () => {
        gone.delete(own);
      };
    },

    snapshot: () => ({ holds, released, assembledAt, leaving }),
  };
}

interface AnimationLike {
  startTime: CSSNumberish | null;
  effect: { getComputedTiming(): { endTime?: CSSNumberish } } | null;
}

/** Latest start + end among the finite animations, or null when there is none. */
export function finiteAnimationEnd(animations: Iterable<AnimationLike>): number | null {
  let last: number | null = null;
  for (const a of animations) {
    const start = a.startTime;
    const end = a.effect?.getComputedTiming().endTime;
    if (typeof start !== 'number' || typeof end !== 'number') continue;
    if (!Number.isFinite(start) || !Number.isFinite(end)) continue;
    last = Math.max(last ?? Number.NEGATIVE_INFINITY, start + end);
  }
  return last;
}

/** The real page: the cover element, its logo drawing and the page's clock. */
export function browserBootCoverSources(doc: Document = document, win: Window = window): BootCoverSources {
  const element = () => doc.getElementById(BOOT_COVER_ID);
  // Old engines have no getAnimations: then nothing can be read.
  const read = (el: Element | null | undefined, subtree: boolean): AnimationLike[] | null =>
    el && typeof el.getAnimations === 'function' ? el.getAnimations({ subtree }) : null;
  return {
    now: () => win.performance.now(),
    setTimer: (fn, ms) => win.setTimeout(fn, ms),
    clearTimer: (handle) => win.clearTimeout(handle as number),
    requestFrame: (fn) => win.requestAnimationFrame(() => fn()),
    cancelFrame: (handle) => win.cancelAnimationFrame(handle as number),
    hidden: () => doc.visibilityState === 'hidden',
    cover: element,
    animationEnd(part) {
      const cover = element();
      const logo = read(cover?.querySelector('svg'), true);
      const own = part === 'exit' ? read(cover, false) : [];
      if (!logo && !own) return null;
      return finiteAnimationEnd([...(logo ?? []), ...(own ?? [])]);
    },
    firstPaint() {
      const paint = win.performance.getEntriesByName?.('first-contentful-paint')[0];
      return paint ? paint.startTime : null;
    },
  };
}

// One cover per page, made from the real page on first use.
let page: BootCover | null = null;

function pageCover(): BootCover {
  if (!page) page = createBootCover(typeof document === 'undefined' ? noPageSources : browserBootCoverSources());
  return page;
}

const noPageSources: BootCoverSources = {
  now: () => 0,
  setTimer: (fn, ms) => setTimeout(fn, ms),
  clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  requestFrame: (fn) => setTimeout(fn, 0),
  cancelFrame: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  hidden: () => true,
  cover: () => null,
  animationEnd: () => null,
  firstPaint: () => null,
};

/** Replaces the page's cover (tests, or a host with its own sources); null goes back to the real page. */
export function setPageBootCover(next: BootCover | null): void {
  page = next;
}

export const whenBootEntrySettles = (mount: () => void): void => pageCover().whenBootEntrySettles(mount);
export const releaseBootCover = (): void => pageCover().releaseBootCover();
export const holdBootCover = (maxMs?: number): (() => void) => pageCover().holdBootCover(maxMs);
export const holdBootUntilSlow = (onSlow: () => void): (() => void) => pageCover().holdBootUntilSlow(onSlow);
export const dropBootCover = (): void => pageCover().dropBootCover();
export const bootCoverUp = (): boolean => pageCover().bootCoverUp();
export const onBootCoverGone = (listener: () => void): (() => void) => pageCover().onBootCoverGone(listener);
