// The board tab's info while the stage shows a sub-board: each report of the
// board in view also names the source shown, for screen readers, and its
// page count as the source counts it ("4/12" of "Slide 4/12").

import type { BoardViewInfo } from '../screens/board-props';
import type { PageLabel } from '../stage/labels';

export type ShownSource =
  | { kind: 'screen'; shareLabel?: string | null }
  | { kind: 'material'; label: PageLabel | null }
  | { kind: 'media'; title: string };

export function stageViewInfo(info: BoardViewInfo | null, shown: ShownSource | null, text: (l: PageLabel) => string): BoardViewInfo | null {
  if (!info || !shown) return info;
  const { source: _source, countText: _count, ...own } = info;
  switch (shown.kind) {
    case 'screen':
      return { ...own, source: shown.shareLabel || text({ key: 'mediaKidShareSrc' }) };
    case 'media':
      return { ...own, source: shown.title };
    case 'material': {
      if (!shown.label) return own;
      const l = shown.label;
      return { ...own, source: text(l), ...('m' in l && l.m > 0 ? { countText: `${l.n}/${l.m}` } : {}) };
    }
  }
}
