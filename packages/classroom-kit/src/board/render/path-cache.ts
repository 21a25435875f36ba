// Outlines of committed strokes kept as Path2D objects, keyed weakly by
// the stroke's point list (or its ink shape) with the size and scale they
// were built for. A repaint of thousands of strokes then only fills; a
// stroke that grows (a live one) changes its point count and is rebuilt.

import type { PathSink } from './pen';

interface Entry {
  count: number;
  size: number;
  scale: number;
  paths: Path2D[];
}

let cache = new WeakMap<object, Entry>();

const canCache = (): boolean => typeof Path2D !== 'undefined';

/** Forgets every outline (the core's outline builder changed). */
export function clearPathCache(): void {
  cache = new WeakMap();
}

/**
 * The outlines built by `build` (one Path2D per `sink` call) for this key,
 * reused while its count, size and scale stay; null where Path2D is
 * missing (the caller builds into the context then).
 */
export function cachedPaths(key: object, count: number, size: number, scale: number, parts: number, build: (sink: (i: number) => PathSink) => void): Path2D[] | null {
  if (!canCache()) return null;
  const hit = cache.get(key);
  if (hit && hit.count === count && hit.size === size && hit.scale === scale && hit.paths.length === parts) return hit.paths;
  const paths = Array.from({ length: parts }, () => new Path2D());
  build((i) => paths[i]!);
  cache.set(key, { count, size, scale, paths });
  return paths;
}
