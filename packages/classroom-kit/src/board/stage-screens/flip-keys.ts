// The student's page-flip keys on the stage: which presses flip, and Space
// that flips on release unless the pointer went down while it was held
// (Space with a drag pans the board).

import { flipKey } from '../fitwidth/page-keys';
import { typingTarget } from '../stage/keys';

export interface KeyLike {
  key: string;
  code?: string;
  repeat?: boolean;
  defaultPrevented?: boolean;
  ctrlKey?: boolean;
  metaKey?: boolean;
  altKey?: boolean;
  target?: unknown;
}

const SHUT = '[role="dialog"], dialog, [role="menu"], [role="tablist"]';

/** Presses the stage never takes: handled, with a modifier, while typing, or in a dialog, a menu or a tab list. */
export function ignoredKey(e: KeyLike): boolean {
  if (e.defaultPrevented || e.ctrlKey || e.metaKey || e.altKey) return true;
  if (typingTarget(e.target)) return true;
  return typeof Element !== 'undefined' && e.target instanceof Element && !!e.target.closest(SHUT);
}

export type FlipEvent = { type: 'down'; e: KeyLike } | { type: 'up'; e: KeyLike } | { type: 'pointerdown' } | { type: 'blur' };

/** The flip keys as a small machine: each event answers the step to flip (or 0) and whether the key is consumed. */
export class FlipKeys {
  private spaceArmed = false;

  feed(ev: FlipEvent): { step: -1 | 0 | 1; consume: boolean } {
    if (ev.type === 'pointerdown') {
      this.spaceArmed = false;
      return { step: 0, consume: false };
    }
    if (ev.type === 'blur') {
      this.spaceArmed = false;
      return { step: 0, consume: false };
    }
    const e = ev.e;
    const space = e.key === ' ' || e.key === 'Spacebar' || e.code === 'Space';
    if (ev.type === 'up') {
      if (!space) return { step: 0, consume: false };
      const armed = this.spaceArmed;
      this.spaceArmed = false;
      return armed && !ignoredKey(e) ? { step: 1, consume: true } : { step: 0, consume: false };
    }
    if (ignoredKey(e)) return { step: 0, consume: false };
    if (space) {
      if (!e.repeat) this.spaceArmed = true;
      return { step: 0, consume: true };
    }
    const step = flipKey(e.key);
    return { step, consume: step !== 0 };
  }
}
