// Facts about the viewed page the student controls need.

import { isChalk } from '../model/background';
import type { EngineState } from '../engine/types';

/** Whether the viewed page is a chalkboard. */
export function backgroundOfInfo(s: Pick<EngineState, 'pages' | 'viewPageId'>): boolean {
  const bg = s.pages.find((p) => p.id === s.viewPageId)?.background;
  return bg ? isChalk(bg) : false;
}
