// What the teacher's board tab says beside its name: the page on view out of
// the pages ("2/5", or the stage's own label such as "Slide 4/12"), and
// whether the teacher leads the view. The youngest level sees no page count
// on a plain board; a board showing a slide or a shared screen still names it.

import type { BoardViewInfo } from '../../board/screens/board-props';
import type { UiLevel } from '../../board/screens/levels';

export interface BoardTabInfo {
  /** The page label, or null for none. */
  count: string | null;
  following: boolean;
  /** The stage's source in view, for screen readers, when the stage names one. */
  source: string | null;
}

export function boardTabOf(info: BoardViewInfo | null, level: UiLevel): BoardTabInfo {
  if (!info) return { count: null, following: false, source: null };
  const count = info.source && info.countText ? info.countText : level !== 'G1_2' && info.m > 1 ? `${info.n}/${info.m}` : null;
  return { count, following: info.following, source: info.source ?? null };
}
