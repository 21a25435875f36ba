// The teacher's floating file window, mirrored on a student's screen: which
// frame holds while the window's own op is on its way, and where the window
// lands inside the student's board frame.

import type { StageFrameInfo } from '../sync/flags';

export const FRAME_HOLD_MS = 600;
/** Title bar of a student's window. */
export const HS_CHROME = 46;
export const MIN_WINDOW_W = 160;
/** A media window is never lower than this. */
export const MIN_MEDIA_H = 92;
export const FRAME_MEASURE_MS = 500;

export type HeldFrame = StageFrameInfo | 'hold' | null;

/**
 * The held frame of the projected file: its latest frame, else the one
 * remembered for it, else "hold" until the wait is over, then none (full
 * frame). The file never shows in full frame only to shrink when its
 * window's frame arrives right after the source change.
 */
export class FrameMemory {
  private readonly known = new Map<string, StageFrameInfo>();
  private waitKey: string | null = null;
  private waitSince = 0;

  /** `now` is the local clock; answers the frame to draw and, on "hold", when to ask again. */
  held(key: string | null, frame: StageFrameInfo | null, now: number): { frame: HeldFrame; againAt: number | null } {
    if (key === null) {
      this.waitKey = null;
      return { frame: null, againAt: null };
    }
    if (frame) {
      this.known.set(key, frame);
      this.waitKey = null;
      return { frame, againAt: null };
    }
    const remembered = this.known.get(key);
    if (remembered) return { frame: remembered, againAt: null };
    if (this.waitKey !== key) {
      this.waitKey = key;
      this.waitSince = now;
    }
    const until = this.waitSince + FRAME_HOLD_MS;
    return now < until ? { frame: 'hold', againAt: until } : { frame: null, againAt: null };
  }
}

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export type WindowPlace = { visible: false } | ({ visible: true } & Box);

/** Where the mirrored window goes in the student's board frame `f`; null is the full frame. */
export function mirrorPlace(held: HeldFrame, f: Box | null, fit: 'page' | 'frame'): WindowPlace | null {
  if (held === 'hold') return { visible: false };
  if (!held || held.max) return null;
  if (!f) return { visible: false };
  const width = Math.max(MIN_WINDOW_W, held.w * f.width);
  const height = Math.min(f.height, fit === 'frame' ? Math.max(MIN_MEDIA_H, held.h * f.height) : ((width - 2) * 9) / 16 + HS_CHROME);
  const left = Math.min(f.left + held.x * f.width, f.left + f.width - width);
  const top = Math.min(f.top + held.y * f.height, f.top + f.height - height);
  return { visible: true, left: Math.round(left), top: Math.round(top), width: Math.round(width), height: Math.round(height) };
}
