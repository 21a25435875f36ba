// What the student's own work lets them do with its pages: write while the
// lesson is open, their write permission holds (the teacher may lock a
// showcased work) and the local queue has room; add pages then; delete one
// while more than one live page remains, never an assigned page.

import type { Background } from '../model/background';
import type { StripPage } from '../pages-strip/types';

export interface WorkFacts {
  closed: boolean;
  canWrite: boolean;
  queueFull: boolean;
}

export function workWritable(s: WorkFacts): boolean {
  return !s.closed && s.canWrite && !s.queueFull;
}

/** A page of the work as the strip needs it. */
export interface WorkPage {
  id: string;
  deleted: boolean;
  assigned?: boolean;
  broadcastId?: string;
  background?: Background;
}

/** A page background not yet known reads as dots, the work's own default. */
export const WORK_BACKGROUND: Background = 'dots';

export interface WorkStrip<P> {
  pages: (P & Pick<StripPage, 'deletable' | 'background'>)[];
  canAdd: boolean;
  canDelete: boolean;
}

export function workStripOf<P extends WorkPage>(all: readonly P[], writable: boolean): WorkStrip<P> {
  const live = all.filter((p) => !p.deleted);
  return {
    pages: live.map((p) => ({ ...p, deletable: !(p.assigned || p.broadcastId), background: p.background ?? WORK_BACKGROUND })),
    canAdd: writable,
    canDelete: writable && live.length > 1,
  };
}
