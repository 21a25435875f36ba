// @vitest-environment jsdom
// What the entry module imports costs nothing as it loads: the ICU objects
// (formatters, collators, segmenters), which take milliseconds each, are
// made on first use, so that none is built before the document has loaded.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

const ICU = ['DateTimeFormat', 'Collator', 'Segmenter', 'NumberFormat', 'PluralRules', 'RelativeTimeFormat', 'ListFormat'] as const;
const made: string[] = [];
const kept = new Map<string, unknown>();

beforeAll(() => {
  const intl = Intl as unknown as Record<string, new (...a: unknown[]) => unknown>;
  for (const name of ICU) {
    const real = intl[name];
    if (!real) continue;
    kept.set(name, real);
    intl[name] = new Proxy(real, {
      construct(target, args, newTarget) {
        made.push(`${name}(${JSON.stringify(args[0] ?? null)})`);
        return Reflect.construct(target, args, newTarget);
      },
    });
  }
});
afterAll(() => {
  for (const [name, real] of kept) (Intl as unknown as Record<string, unknown>)[name] = real;
});

// The entry's own imports, read from it, so a new one is covered too.
const entry = readFileSync(join(import.meta.dirname, 'main.tsx'), 'utf8');
const imports = [...entry.matchAll(/^import [^'"]*['"]([^'"]+)['"];$/gm)]
  .map((m) => m[1]!)
  .filter((spec) => !spec.endsWith('.css'));

describe('the entry module', () => {
  it('imports modules that build no ICU object as they load', async () => {
    expect(imports.length).toBeGreaterThan(10);
    for (const spec of imports) await import(/* @vite-ignore */ spec.startsWith('.') ? new URL(spec, import.meta.url).pathname : spec);
    expect(made).toEqual([]);
  });
});
