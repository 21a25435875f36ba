// The group tier by school grade: a grading of its own, used only by groups.

export type GroupTier = 'EARLY' | 'MIDDLE' | 'UPPER';

/** The grade, else the hint; unknown or not positive → UPPER. */
export function groupTierOf(grade: number | null | undefined, gradeHint?: number | null): GroupTier {
  const g = grade ?? gradeHint ?? null;
  if (g === null || !Number.isFinite(g) || g <= 0) return 'UPPER';
  if (g <= 2) return 'EARLY';
  if (g <= 5) return 'MIDDLE';
  return 'UPPER';
}
