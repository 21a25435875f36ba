// The legacy board review's tabs: the class board, then the lesson's
// material tabs that were not removed, in the teacher's order.

import type { ReviewTab } from '@moravine/classroom-kit/board/session-review';

export type { ReviewTab } from '@moravine/classroom-kit/board/session-review';

export interface LessonTab {
  boardId: string;
  kind: string;
  tabIdx: number;
  title?: string | null;
  sourcePageCount: number;
  hidden: boolean;
  removed: boolean;
  material?: { kind?: string | null; fileName?: string | null } | null;
}

export function reviewTabsOf(boardId: string, boardPages: number, tabs: readonly LessonTab[]): ReviewTab[] {
  const materials = tabs
    .filter((t) => t.kind === 'MATERIAL' && !t.removed)
    .sort((a, b) => a.tabIdx - b.tabIdx)
    .map(
      (t): ReviewTab => ({
        boardId: t.boardId,
        kind: 'material',
        title: t.title || t.material?.fileName || '',
        materialKind: t.material?.kind ? t.material.kind.toLowerCase() : null,
        pageCount: t.sourcePageCount,
        endHidden: t.hidden,
      }),
    );
  return [{ boardId, kind: 'board', title: '', materialKind: null, pageCount: boardPages, endHidden: false }, ...materials];
}
