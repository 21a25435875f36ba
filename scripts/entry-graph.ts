// What the built front end loads before its first screen: the entry script
// of index.html and every script it imports statically, read from the
// build's manifest (dist/.vite/manifest.json). Parts behind a dynamic import
// are not in it.

import { readFileSync } from 'node:fs';
import { join } from 'node:path';

export interface ManifestChunk {
  file: string;
  src?: string;
  isEntry?: boolean;
  isDynamicEntry?: boolean;
  imports?: string[];
  dynamicImports?: string[];
  css?: string[];
}

export type Manifest = Record<string, ManifestChunk>;

export const MANIFEST_PATH = '.vite/manifest.json';
export const ENTRY_KEY = 'index.html';

export function readManifest(dist: string): Manifest {
  return JSON.parse(readFileSync(join(dist, MANIFEST_PATH), 'utf8')) as Manifest;
}

/** The manifest keys of `key` and of everything it imports statically, `key` first. */
export function staticGraph(manifest: Manifest, key: string): string[] {
  if (!manifest[key]) throw new Error(`the manifest has no ${key}`);
  const seen = new Set<string>();
  const visit = (k: string) => {
    if (seen.has(k)) return;
    const chunk = manifest[k];
    if (!chunk) throw new Error(`the manifest names ${k} but has no record of it`);
    seen.add(k);
    for (const next of chunk.imports ?? []) visit(next);
  };
  visit(key);
  return [...seen];
}

/** The script files the entry page loads before anything is imported dynamically. */
export function entryFiles(manifest: Manifest): string[] {
  return staticGraph(manifest, ENTRY_KEY).map((k) => manifest[k]!.file);
}

/** The script files a dynamically imported part adds to what the entry already loaded. */
export function partFiles(manifest: Manifest, key: string): string[] {
  const entry = new Set(staticGraph(manifest, ENTRY_KEY));
  return staticGraph(manifest, key)
    .filter((k) => !entry.has(k))
    .map((k) => manifest[k]!.file);
}
