// The due clock of an assigned page: what is left on the server's clock, its
// tone, how it reads, and the warnings crossed since the last look.

export const DUE_WARN_MS = 5 * 60_000;
export const DUE_URGENT_MS = 60_000;
export const DUE_TICK_MS = 1_000;

export type DueTone = 'ok' | 'warn' | 'danger' | 'over';
export type DueCrossing = 'over' | 'urgent' | 'warn';

export interface DuePage {
  id: string;
  deleted?: boolean;
  assigned?: boolean;
  dueAtMs?: number;
  doneAtMs?: number;
  withdrawn?: boolean;
}

/** Time left on a page that still runs (due, not done, not withdrawn), else null. */
export function dueRemainingMs(p: DuePage, serverNowMs: number): number | null {
  if (!p.dueAtMs || p.doneAtMs || p.withdrawn || p.deleted) return null;
  return p.dueAtMs - serverNowMs;
}

export function dueTone(remainingMs: number): DueTone {
  if (remainingMs < 0) return 'over';
  if (remainingMs <= DUE_URGENT_MS) return 'danger';
  if (remainingMs <= DUE_WARN_MS) return 'warn';
  return 'ok';
}

/** The warning crossed between two looks; a page not seen before comes from infinity. */
export function dueCrossing(before: number | undefined, now: number): DueCrossing | null {
  const b = before ?? Infinity;
  if (b >= 0 && now < 0) return 'over';
  if (b > DUE_URGENT_MS && now >= 0 && now <= DUE_URGENT_MS) return 'urgent';
  if (b > DUE_WARN_MS && now > DUE_URGENT_MS && now <= DUE_WARN_MS) return 'warn';
  return null;
}

/** The clock's time: whole seconds rounded up, "m:ss", or "h:mm:ss" from one hour. */
export function clockOf(ms: number): string {
  const all = Math.ceil(Math.abs(ms) / 1000);
  const h = Math.floor(all / 3600);
  const m = Math.floor((all % 3600) / 60);
  const s = String(all % 60).padStart(2, '0');
  return h > 0 ? `${h}:${String(m).padStart(2, '0')}:${s}` : `${m}:${s}`;
}

/**
 * One look at every running page: the warnings crossed since the previous
 * look, and what to compare with next time (pages no longer running are
 * forgotten).
 */
export function dueStep(
  seen: ReadonlyMap<string, number>,
  pages: readonly DuePage[],
  serverNowMs: number,
): { seen: Map<string, number>; crossed: { pageId: string; crossing: DueCrossing }[] } {
  const next = new Map<string, number>();
  const crossed: { pageId: string; crossing: DueCrossing }[] = [];
  for (const p of pages) {
    if (!p.assigned) continue;
    const left = dueRemainingMs(p, serverNowMs);
    if (left === null) continue;
    const c = dueCrossing(seen.get(p.id), left);
    if (c) crossed.push({ pageId: p.id, crossing: c });
    next.set(p.id, left);
  }
  return { seen: next, crossed };
}
