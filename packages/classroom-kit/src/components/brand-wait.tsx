// The in-page waiting indicator: the breathing brand drawing. It fades in a
// moment late so quick waits show nothing, but a wait that follows another
// one straight away shows at once instead of blinking.

import { useEffect, useRef, useState } from 'react';
import brandUrl from './brand-loader-wait.svg?no-inline';
import { useBootHold } from './boot-cover-release';
import { cx } from './class-names';
import './brand-wait.css';

export const BRAND_WAIT_URL: string = brandUrl;
/** A wait that starts this soon after another one left shows without fading in. */
export const BRAND_WAIT_FOLLOW_MS = 1_000;
export const BRAND_WAIT_IDLE_TIMEOUT_MS = 5_000;
/** Where the page has no idle callbacks. */
export const BRAND_WAIT_WARM_MS = 2_000;

export type BrandWaitSize = 'sm' | 'md' | 'lg';

export interface BrandWaitProps {
  size?: BrandWaitSize;
  /** Holds the boot cover while it is up (a wait that belongs to the first load). */
  holdBoot?: boolean;
  className?: string;
}

// When the last one left the screen (Date.now), shared by all on the page.
let lastGoneAt = Number.NEGATIVE_INFINITY;

export function BrandWait({ size = 'md', holdBoot = false, className }: BrandWaitProps) {
  useBootHold(holdBoot);
  const [follows] = useState(() => Date.now() - lastGoneAt < BRAND_WAIT_FOLLOW_MS);
  // A strict-mode remount is no leaving: it puts back what its cleanup replaced.
  const before = useRef<number | null>(null);
  useEffect(() => {
    if (before.current !== null) lastGoneAt = before.current;
    before.current = null;
    return () => {
      before.current = lastGoneAt;
      lastGoneAt = Date.now();
    };
  }, []);
  return (
    <img
      className={cx('kit-brand-wait', className)}
      data-component="Comp_BrandWait"
      data-size={size}
      data-state={follows ? 'shown' : 'fading'}
      src={BRAND_WAIT_URL}
      width={472}
      height={259}
      alt=""
      aria-hidden="true"
      draggable={false}
    />
  );
}

type IdleWindow = Pick<Window, 'setTimeout'> & {
  requestIdleCallback?: (fn: () => void, opts?: { timeout: number }) => unknown;
  Image?: new () => { src: string };
};

const warmed = new WeakSet<object>();

/** Fetches the drawing once per page, when the page is idle, so the first wait has it. */
export function warmBrandWait(win: IdleWindow = window): void {
  if (warmed.has(win)) return;
  warmed.add(win);
  const load = () => {
    if (!win.Image) return;
    const img = new win.Image();
    img.src = BRAND_WAIT_URL;
  };
  if (typeof win.requestIdleCallback === 'function') win.requestIdleCallback(load, { timeout: BRAND_WAIT_IDLE_TIMEOUT_MS });
  else win.setTimeout(load, BRAND_WAIT_WARM_MS);
}
