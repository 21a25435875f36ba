// The server's own package.json names every package its code imports, so it
// installs and runs without leaning on what the repository's root declares.

import { readdirSync, readFileSync } from 'node:fs';
import { builtinModules } from 'node:module';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, it } from 'vitest';

const src = fileURLToPath(new URL('.', import.meta.url));
const manifest = JSON.parse(readFileSync(new URL('../package.json', import.meta.url), 'utf8')) as {
  dependencies?: Record<string, string>;
  devDependencies?: Record<string, string>;
};

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? sources(join(dir, e.name)) : e.name.endsWith('.ts') ? [join(dir, e.name)] : [],
  );
}

/** `@scope/name/deep/path` → `@scope/name`, `name/path` → `name`; null for relative and built-in modules. */
function packageOf(specifier: string): string | null {
  if (specifier.startsWith('.') || specifier.startsWith('node:') || builtinModules.includes(specifier)) return null;
  const parts = specifier.split('/');
  return specifier.startsWith('@') ? parts.slice(0, 2).join('/') : parts[0]!;
}

it('declares every package its code imports, run-time ones outside the dev dependencies', () => {
  const runtime = new Set<string>();
  const all = new Set<string>();
  for (const file of sources(src)) {
    const test = /\.test\.ts$|[/\\]testing[/\\]|[/\\]graphql[/\\]testing\.ts$/.test(file);
    for (const m of readFileSync(file, 'utf8').matchAll(/(?:^import\s+|\bfrom\s+|\bimport\(\s*)'([^']+)'/gm)) {
      const pkg = packageOf(m[1]!);
      if (!pkg) continue;
      all.add(pkg);
      if (!test) runtime.add(pkg);
    }
  }
  const deps = Object.keys(manifest.dependencies ?? {});
  const declared = new Set([...deps, ...Object.keys(manifest.devDependencies ?? {})]);
  expect([...all].filter((p) => !declared.has(p))).toEqual([]);
  expect([...runtime].filter((p) => !deps.includes(p))).toEqual([]);
});
