// What a quick check notice does to the cached check: a read, a write of the
// pushed counts without a read, or nothing. Counts come up to four times a
// second, so a student who has answered follows them without reads, and one
// who has not never takes them in.

import type { ActQuickCheckView } from '@moravine/classroom-kit/room/activities/index';

export type QuickCheckRtAction = { kind: 'refetch' } | { kind: 'write'; counts: number[]; shared: boolean } | { kind: 'ignore' };

export function quickCheckRtAction(cached: Pick<ActQuickCheckView, 'id' | 'ended' | 'myValue'> | null | undefined, m: Record<string, unknown>): QuickCheckRtAction {
  const counts = m.counts;
  if (typeof m.shared !== 'boolean' || !Array.isArray(counts) || !counts.every((c) => typeof c === 'number' && Number.isFinite(c))) return { kind: 'refetch' };
  if (!cached || cached.id !== m.quick_check_id || cached.ended || m.state !== 'OPEN') return { kind: 'refetch' };
  if (cached.myValue > 0) return { kind: 'write', counts: counts as number[], shared: m.shared };
  return { kind: 'ignore' };
}
