// Which page keys flip and which scroll, and the one step a key makes on a
// view: a scroll within the page, or a flip (back to the previous page's
// bottom when going up).

import type { CoreView } from '../view/types';
import { scrollStep } from './fitwidth';

/** Next (1), previous (−1) or not a page key (0); a presentation clicker sends PageDown and PageUp. */
export function flipKey(key: string): 1 | -1 | 0 {
  switch (key) {
    case 'ArrowRight':
    case 'ArrowDown':
    case 'PageDown':
    case ' ':
    case 'Spacebar':
      return 1;
    case 'ArrowLeft':
    case 'ArrowUp':
    case 'PageUp':
      return -1;
    default:
      return 0;
  }
}

/** Keys that scroll a zoomed page before they flip; left and right always flip. */
export function scrollKey(key: string): 1 | -1 | 0 {
  switch (key) {
    case 'ArrowDown':
    case 'PageDown':
    case ' ':
    case 'Spacebar':
      return 1;
    case 'ArrowUp':
    case 'PageUp':
      return -1;
    default:
      return 0;
  }
}

export type PageKeyStep = { kind: 'scroll'; view: CoreView } | { kind: 'flip'; dir: 1 | -1; atBottom: boolean } | null;

export function pageKeyStep(key: string, view: CoreView): PageKeyStep {
  const flip = flipKey(key);
  if (flip === 0) return null;
  const dir = scrollKey(key);
  if (dir === 0) return { kind: 'flip', dir: flip, atBottom: false };
  const s = scrollStep(view, dir);
  if (s.kind === 'scroll') return s;
  return { kind: 'flip', dir, atBottom: dir < 0 };
}
