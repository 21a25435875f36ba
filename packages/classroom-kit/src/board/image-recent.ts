// The photo just added on each board engine, which the selection offers to
// crop and rotate again. Imported as '@moravine/classroom-kit/board/image-recent'.

export interface RecentImage {
  assetId: string;
  /** Reopens crop and rotate for that photo. */
  edit(): void;
}

const recent = new WeakMap<object, RecentImage>();
const subs = new WeakMap<object, Set<() => void>>();

export function setRecentImage(engine: object, r: RecentImage | null): void {
  if (r) recent.set(engine, r);
  else recent.delete(engine);
  for (const fn of [...(subs.get(engine) ?? [])]) fn();
}

export function recentImageOf(engine: object): RecentImage | null {
  return recent.get(engine) ?? null;
}

export function subscribeRecentImage(engine: object, fn: () => void): () => void {
  let s = subs.get(engine);
  if (!s) subs.set(engine, (s = new Set()));
  s.add(fn);
  return () => void s.delete(fn);
}
