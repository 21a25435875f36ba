// The group board as students use it: which page it opens on, and the page
// strip's order (the teacher's pages first, then the group's own).

import type { MyGroupView } from '../groups/types';

/** Window after opening in which the board may still turn to the starting page (ms). */
export const START_PAGE_GRACE_MS = 4_000;

/** The first page of the first attachment with pages. */
export function startPageIdOf(my: Pick<MyGroupView, 'attachments'> | null): string | null {
  return my?.attachments.find((a) => a.pageIds.length > 0)?.pageIds[0] ?? null;
}

/** The pages the teacher sent: the attached page and every page of the current and earlier attachments, once each. */
export function teacherPageIdsOf(my: Pick<MyGroupView, 'attachPageId' | 'attachments' | 'tasks'> | null): string[] {
  if (!my) return [];
  const ids = [my.attachPageId, ...my.attachments.flatMap((a) => a.pageIds), ...my.tasks.flatMap((t) => t.attachments.flatMap((a) => a.pageIds))];
  return [...new Set(ids.filter((x): x is string => !!x))];
}

export { pageStripOf } from '../../board/screens/group-look';

export interface StartPageInput {
  startPageId: string | null;
  /** The board has the page. */
  exists: boolean;
  /** Since the board opened (ms). */
  elapsedMs: number;
  /** A starting page was known when the board opened. */
  hadAtOpen: boolean;
  /** The student turned to another page first. */
  studentTurned: boolean;
  /** The board already turned there once. */
  done: boolean;
}

/** 'turn' now, 'wait' for the page or the task, or 'never' again. */
export function startPageStepOf(s: StartPageInput): 'turn' | 'wait' | 'never' {
  if (s.done || s.studentTurned) return 'never';
  // A task sent later does not pull the student away from their work.
  if (!s.hadAtOpen && s.elapsedMs > START_PAGE_GRACE_MS) return 'never';
  if (!s.startPageId || !s.exists) return 'wait';
  return 'turn';
}
