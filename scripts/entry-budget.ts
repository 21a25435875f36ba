// The entry budget: the scripts the entry page loads before its first screen
// (the entry chunk and its static imports) may not grow past
// ENTRY_BUDGET_BYTES, raw. `npm run build` runs it after the build:
//
//   tsx scripts/entry-budget.ts [dist folder]
//
// prints each file with its raw, gzip and brotli sizes, then the total, and
// ends with status 1 when the total is over the budget.

import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, gzipSync } from 'node:zlib';
import { entryFiles, readManifest } from './entry-graph.ts';

/** Raw bytes; the README states the measured size beside it. */
export const ENTRY_BUDGET_BYTES = 305 * 1024;

export interface FileSize {
  file: string;
  raw: number;
  gzip: number;
  brotli: number;
}

export function entrySizes(dist: string): FileSize[] {
  return entryFiles(readManifest(dist)).map((file) => {
    const bytes = readFileSync(join(dist, file));
    return { file, raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length, brotli: brotliCompressSync(bytes).length };
  });
}

export function totalOf(sizes: readonly FileSize[]): FileSize {
  const sum = (k: 'raw' | 'gzip' | 'brotli') => sizes.reduce((n, s) => n + s[k], 0);
  return { file: 'entry total', raw: sum('raw'), gzip: sum('gzip'), brotli: sum('brotli') };
}

const kb = (n: number) => `${(n / 1024).toFixed(1)} KB`;

function main(argv: string[]): number {
  const dist = resolve(argv[0] ?? 'dist');
  let sizes: FileSize[];
  try {
    sizes = entrySizes(dist);
  } catch (e) {
    console.error(`entry-budget: ${e instanceof Error ? e.message : String(e)} (build with build.manifest on first)`);
    return 1;
  }
  const total = totalOf(sizes);
  for (const s of [...sizes, total]) {
    console.log(`entry-budget: ${s.file.padEnd(36)} ${kb(s.raw).padStart(10)} raw ${kb(s.gzip).padStart(9)} gzip ${kb(s.brotli).padStart(9)} brotli`);
  }
  if (total.raw > ENTRY_BUDGET_BYTES) {
    console.error(`entry-budget: the entry loads ${kb(total.raw)}, over its budget of ${kb(ENTRY_BUDGET_BYTES)}`);
    return 1;
  }
  console.log(`entry-budget: within ${kb(ENTRY_BUDGET_BYTES)}`);
  return 0;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  process.exitCode = main(process.argv.slice(2));
}
