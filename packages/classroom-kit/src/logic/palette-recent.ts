// The palette's recent commands, per scope in local storage: at most 5
// ids, newest first. Storage that cannot be read counts as empty and a
// refused write is ignored, so the palette works without storage.

import type { PaletteItem } from './palette-match';

export const RECENT_MAX = 5;

export const recentKey = (scope: string): string => `moravine.palette.recent.${scope}`;

type Store = Pick<Storage, 'getItem' | 'setItem'>;

function defaultStore(): Store | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function readRecent(scope: string, store: Store | null = defaultStore()): string[] {
  try {
    const raw = store?.getItem(recentKey(scope));
    const list: unknown = raw ? JSON.parse(raw) : [];
    if (!Array.isArray(list)) return [];
    return [...new Set(list.filter((id): id is string => typeof id === 'string'))].slice(0, RECENT_MAX);
  } catch {
    return [];
  }
}

/** The list with `id` first, its older copy dropped, cut to 5. */
export function withRecent(list: readonly string[], id: string): string[] {
  return [id, ...list.filter((x) => x !== id)].slice(0, RECENT_MAX);
}

export function remembers(item: PaletteItem): boolean {
  return !item.danger && !item.noRecent;
}

/** Records a run item; the list as it now stands. */
export function recordRecent(scope: string, item: PaletteItem, store: Store | null = defaultStore()): string[] {
  const list = readRecent(scope, store);
  if (!remembers(item)) return list;
  const next = withRecent(list, item.id);
  try {
    store?.setItem(recentKey(scope), JSON.stringify(next));
  } catch {
    // a full or refused storage only loses the recent list
  }
  return next;
}
