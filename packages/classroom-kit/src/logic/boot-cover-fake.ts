// A boot cover whose frames run as timers, for tests of what sits on the cover
// (fake the timers and Date around it); the machine's own tests cover the frame order.

import { createBootCover, type BootCover } from './boot-cover';

export interface TimerBootCover {
  cover: BootCover;
  /** Whether the cover element is still in the page. */
  inPage(): boolean;
}

/** With `stays`, removing the element leaves it in the page, as if nothing ever took it out. */
export function timerBootCover({ stays = false }: { stays?: boolean } = {}): TimerBootCover {
  let inPage = true;
  const cover = createBootCover({
    now: () => Date.now(),
    setTimer: (fn, ms) => setTimeout(fn, ms),
    clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    requestFrame: (fn) => setTimeout(fn, 16),
    cancelFrame: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    hidden: () => false,
    cover: () =>
      inPage
        ? {
            setAttribute: () => {},
            remove: () => {
              if (!stays) inPage = false;
            },
          }
        : null,
    animationEnd: () => 0,
    firstPaint: () => null,
  });
  return { cover, inPage: () => inPage };
}
