// The saved-works list as the kit takes it: each work with the other
// devices still holding parts of it (this one left out) and the pages still
// queued here.

import type { SavedWorkData } from '@moravine/classroom-kit/board/saved';
import type { StudentSavedWorksQuery } from '../../generated/gql/graphql';

export type SavedWorkRow = StudentSavedWorksQuery['savedWorks'][number];

/** Pages still queued here are re-read this often while any remain. */
export const SAVED_PENDING_REREAD_MS = 3_000;

export function savedWorksOf(rows: readonly SavedWorkRow[], ownLabel: string | null, pending: ReadonlyMap<string, number>): SavedWorkData[] {
  return rows.map((w) => ({
    workspaceId: w.workspaceId,
    subjectId: w.subjectId,
    subjectName: w.subjectName,
    className: w.className,
    title: w.title,
    startsAt: w.startsAt,
    pageCount: w.pageCount,
    firstPageId: w.firstPageId ?? null,
    savedAt: w.savedAt ?? null,
    otherDevices: w.pendingDeviceLabels.filter((d) => d !== ownLabel),
    localPendingPages: pending.get(w.workspaceId) ?? 0,
  }));
}
