// The layouts of school formulas against the table kept with the tests:
// item kinds and the layout hash. The same table is painted in Chromium
// and compared with reference images (tests/browser/math-render.test.mjs).
// MATH_GOLDEN_UPDATE=1 writes the table from this run (look at the painted
// references before committing a change).
import { readFileSync, writeFileSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { layoutMath, setMathRuntimeSource, type MathLayout } from './api';
import { MathRuntime } from './instance';
import { MATH_ABI_VERSION } from './ops';
import { mathBytes } from './test-module';

interface GoldenLayout {
  name: string;
  latex: string;
  /** Item tags in order, g(lyph) r(ule) p(ath). */
  items?: string;
  hash?: string;
  w?: number;
}

const FILE = new URL('../../../../../tests/golden/math-layouts.json', import.meta.url);
const table: { cases: GoldenLayout[] } = JSON.parse(readFileSync(FILE, 'utf8'));
const update = process.env.MATH_GOLDEN_UPDATE === '1';
// A case without its layout yet is written from this run.
let added = false;

const tags = (l: MathLayout): string => l.items.map((i) => i.tag[0]).join('');

beforeAll(() => {
  const rt = MathRuntime.fromModule(new WebAssembly.Module(mathBytes()), MATH_ABI_VERSION)!;
  setMathRuntimeSource(() => rt);
});
afterAll(() => {
  setMathRuntimeSource(null);
  if (update || added) writeFileSync(FILE, JSON.stringify(table, null, 1) + '\n');
});

describe('golden formula layouts', () => {
  it.each(table.cases.map((c) => [c.name, c] as const))('%s', (_name, c) => {
    const r = layoutMath(c.latex, { bold: c.name === 'bold' });
    if (!r.ok) throw new Error(`${c.name}: ${r.reason}`);
    const got = { items: tags(r.value), hash: r.value.hash, w: r.value.w };
    if (update || c.hash === undefined) {
      added ||= c.hash === undefined;
      Object.assign(c, got);
    }
    expect(got).toEqual({ items: c.items, hash: c.hash, w: c.w });
  });
});
