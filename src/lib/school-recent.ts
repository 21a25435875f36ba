// The schools signed in to on this machine, newest first. Not secret: only
// codes, names and logo paths.

export const RECENT_SCHOOLS_KEY = 'moravine.edu.recentSchools';
export const RECENT_SCHOOLS_MAX = 3;

export interface RecentSchool {
  code: string;
  name: string;
  logoUrl: string | null;
}

export interface RecentStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

function defaultStorage(): RecentStorage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function isRecent(v: unknown): v is RecentSchool {
  if (typeof v !== 'object' || v === null) return false;
  const r = v as Record<string, unknown>;
  return (
    typeof r.code === 'string' &&
    r.code !== '' &&
    typeof r.name === 'string' &&
    r.name !== '' &&
    (r.logoUrl === null || r.logoUrl === undefined || typeof r.logoUrl === 'string')
  );
}

/** Whatever was stored; a damaged entry (or list) is skipped, never fatal. */
export function recentSchools(storage: RecentStorage | null = defaultStorage()): RecentSchool[] {
  let raw: string | null = null;
  try {
    raw = storage?.getItem(RECENT_SCHOOLS_KEY) ?? null;
  } catch {
    return [];
  }
  if (!raw) return [];
  let list: unknown;
  try {
    list = JSON.parse(raw);
  } catch {
    return [];
  }
  if (!Array.isArray(list)) return [];
  return list
    .filter(isRecent)
    .map((r) => ({ code: r.code, name: r.name, logoUrl: r.logoUrl ?? null }))
    .slice(0, RECENT_SCHOOLS_MAX);
}

/** Puts the school first, replacing the same code; a school without a name is not remembered. */
export function rememberRecentSchool(
  code: string,
  name: string | null | undefined,
  logoUrl: string | null | undefined,
  storage: RecentStorage | null = defaultStorage(),
): RecentSchool[] {
  const before = recentSchools(storage);
  const trimmed = name?.trim() ?? '';
  if (code === '' || trimmed === '') return before;
  const next = [{ code, name: trimmed, logoUrl: logoUrl ?? null }, ...before.filter((r) => r.code !== code)].slice(
    0,
    RECENT_SCHOOLS_MAX,
  );
  try {
    storage?.setItem(RECENT_SCHOOLS_KEY, JSON.stringify(next));
  } catch {
    // A full or refused storage only loses the shortcut.
  }
  return next;
}
