// The lead teacher's connection as the class sees it: when the strip about
// a lost teacher shows, and which kind it is. Pure, clocked by the caller.

/** A teacher who came back is not announced lost again for this long. */
export const HOST_BANNER_DEBOUNCE_MS = 3_000;
/** The "assistant holds the class" banner shows once this long per episode. */
export const HOST_ONCE_MS = 6_000;

export type HostKind = 'teacherGone' | 'assistantHolds' | 'classContinues';

export interface HostWatch {
  /** Since when the teacher is lost (first seen), else null. */
  readonly since: number | null;
  /** When the teacher was last seen back, else null. */
  readonly backAt: number | null;
}

export const HOST_START: HostWatch = Object.freeze({ since: null, backAt: null });

export function observeHost(w: HostWatch, lost: boolean, now: number): HostWatch {
  if (lost) return w.since === null ? { since: now, backAt: w.backAt } : w;
  // Only a return counts as "back": a teacher never lost delays nothing.
  return w.since === null ? w : { since: null, backAt: now };
}

/** When the strip may show: from `since`, not earlier than 3 s after the teacher was last back. */
export function hostShowsAt(w: HostWatch): number | null {
  if (w.since === null) return null;
  return w.backAt === null ? w.since : Math.max(w.since, w.backAt + HOST_BANNER_DEBOUNCE_MS);
}

export function hostShown(w: HostWatch, now: number): boolean {
  const at = hostShowsAt(w);
  return at !== null && now >= at;
}

export function hostKindOf(h: { leftOnPurpose: boolean; hasController: boolean }): HostKind {
  if (h.leftOnPurpose) return 'teacherGone';
  return h.hasController ? 'assistantHolds' : 'classContinues';
}
