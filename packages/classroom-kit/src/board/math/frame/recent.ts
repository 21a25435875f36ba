// The recently used palette items, per grade and family, newest first, in
// the browser's local storage. Storage that fails only loses the list.

export const RECENT_MAX = 6;

type Store = Pick<Storage, 'getItem' | 'setItem'>;

const keyOf = (grade: number, family: string): string => `moravine.mathRecent.${grade}.${family}`;

function local(): Store | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export function recentIds(grade: number, family: string, store: Store | null = local()): string[] {
  try {
    const raw = store?.getItem(keyOf(grade, family));
    const list: unknown = raw ? JSON.parse(raw) : [];
    return Array.isArray(list) ? list.filter((v): v is string => typeof v === 'string').slice(0, RECENT_MAX) : [];
  } catch {
    return [];
  }
}

export function pushRecent(grade: number, family: string, id: string, store: Store | null = local()): string[] {
  const list = [id, ...recentIds(grade, family, store).filter((v) => v !== id)].slice(0, RECENT_MAX);
  try {
    store?.setItem(keyOf(grade, family), JSON.stringify(list));
  } catch {
    // A refused write keeps the list for this call only.
  }
  return list;
}

export function recentItems<T extends { id: string }>(ids: readonly string[], pool: readonly T[]): T[] {
  const byId = new Map(pool.map((p) => [p.id, p]));
  return ids.flatMap((id) => byId.get(id) ?? []);
}
