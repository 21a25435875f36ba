// Laying out a few hundred school formulas, side by side in one run: the
// formula engine's LAYOUT (WebAssembly in Node, through the kit's API with
// the reply decoded, no cache) and KaTeX's renderToString on the same
// formulas. Goals: faster than KaTeX overall; typical (median) at most 1 ms
// and the worst at most 25 ms per formula; the module at most 2 MB.
// Run: npx tsx tests/bench/math-layout.ts (builds the module first if needed)

import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import katex from 'katex';
import { readLayout, run, setMathRuntimeSource } from '@moravine/classroom-kit/board/math/api';
import { MathRuntime } from '@moravine/classroom-kit/board/math/instance';
import { MATH_ABI_VERSION, OP } from '@moravine/classroom-kit/board/math/ops';
import { harness } from './measure';

const pkg = new URL('../../packages/board-math/', import.meta.url).pathname;
execFileSync('bash', [`${pkg}build-wasm.sh`], { stdio: 'inherit' });
const bytes = readFileSync(`${pkg}dist/board_math.wasm`);
const rt = MathRuntime.fromModule(new WebAssembly.Module(bytes), MATH_ABI_VERSION)!;
setMathRuntimeSource(() => rt);

// School formulas, each in a few variants (numbers and letters changed), so
// that no two calls lay out the same text.
const TEMPLATES = [
  'x^2+y^2=r^2',
  'x_{1,2}=\\frac{-b\\pm\\sqrt{\\Delta}}{2a}',
  '\\Delta=b^2-4ac',
  '\\frac{1}{2}+\\frac{3}{4}=\\frac{5}{4}',
  '2\\frac{1}{3}+1\\frac{2}{5}',
  '\\sqrt[3]{27}=3',
  '\\sqrt{1+\\sqrt{x}}',
  '\\left(\\frac{a}{b}\\right)^{2}=\\frac{a^2}{b^2}',
  '|x-1|\\le 3',
  '\\lim_{x\\to 0}\\frac{\\sin x}{x}=1',
  '\\sum_{i=1}^{n} i=\\frac{n(n+1)}{2}',
  '\\int_{0}^{1} x^2\\,dx=\\frac{1}{3}',
  '\\log_2 8=3',
  '\\vec{AB}+\\overrightarrow{BC}=\\vec{AC}',
  '\\widehat{ABC}=90^\\circ',
  '\\begin{cases} x+y=3 \\\\ x-y=1 \\end{cases}',
  '\\begin{aligned} 2x+1&=5 \\\\ x&=2 \\end{aligned}',
  '\\begin{pmatrix} 1 & 0 \\\\ 0 & 1 \\end{pmatrix}',
  '\\begin{array}{c|ccccc} x & -\\infty &  & 1 &  & +\\infty \\\\ \\hline f(x) &  & - & 0 & + &  \\end{array}',
  'A=\\{x\\in\\mathbb{N}\\mid x<5\\}',
  '\\sin^2\\alpha+\\cos^2\\alpha=1',
  'C_n^k=\\binom{n}{k}',
  'S=\\pi r^2',
  '\\mathbf{F}=m\\mathbf{a}',
  'y=ax^2+bx+c',
  '\\frac{x-1}{x+1}\\ge 0',
  'f\'(x)=3x^2-2x+1',
  '\\tan x=\\frac{\\sin x}{\\cos x}',
  'v=\\frac{s}{t}=\\frac{120}{2}=60',
  '(a+b)^2=a^2+2ab+b^2',
];
const VARIANTS = 10;
const vary = (t: string, k: number) => t.replace(/[0-9]/g, (d) => String((Number(d) + k) % 10)).replace(/\bx\b/g, 'xyzuvwpqst'[k]!);
const formulas = TEMPLATES.flatMap((t) => Array.from({ length: VARIANTS }, (_, k) => vary(t, k)));

function ours(latex: string): void {
  const r = run(OP.LAYOUT, (w) => w.str(latex).i32(45_000).u8(0));
  if (!r.ok) throw new Error(`${latex}: ${r.reason}`);
  readLayout(r.value);
}

function theirs(latex: string): void {
  katex.renderToString(latex, { throwOnError: true, displayMode: true });
}

for (const f of formulas) {
  ours(f);
  theirs(f);
}

// Per formula: the best of a few rounds (the least disturbed).
function perFormula(fn: (latex: string) => void, rounds: number): number[] {
  const best = formulas.map(() => Infinity);
  for (let r = 0; r < rounds; r++) {
    formulas.forEach((f, i) => {
      const t0 = performance.now();
      fn(f);
      best[i] = Math.min(best[i]!, performance.now() - t0);
    });
  }
  return best;
}

function total(fn: (latex: string) => void, rounds: number): number {
  const t0 = performance.now();
  for (let r = 0; r < rounds; r++) for (const f of formulas) fn(f);
  return (performance.now() - t0) / rounds;
}

const stats = (ms: number[]) => {
  const sorted = [...ms].sort((a, b) => a - b);
  return { median: sorted[Math.floor(sorted.length / 2)]!, p95: sorted[Math.floor(sorted.length * 0.95)]!, worst: sorted[sorted.length - 1]! };
};

// Interleaved so both see the same machine.
const oursMs = perFormula(ours, 5);
const theirsMs = perFormula(theirs, 5);
const oursAll = total(ours, 10);
const theirsAll = total(theirs, 10);
const worstOf = (ms: number[]) => formulas[ms.indexOf(Math.max(...ms))]!;

// The heaviest formulas the engine accepts (4,096 bytes, at the depth cap),
// beside the school ones: the worst a pasted formula can cost.
const heavy: [string, string][] = [
  ['4 KB sum of fractions', Array.from({ length: 341 }, () => '\\frac{1}{2}').join('+')],
  ['4 KB sign table', '\\begin{array}{c|ccccc}' + ' x & 1 & 2 & 3 & 4 & 5 \\\\ \\hline'.repeat(124) + ' x & 1 & 2 & 3 & 4 & 5 \\end{array}'],
  ['radicals at the depth cap', '\\sqrt{'.repeat(23) + 'x' + '}'.repeat(23)],
];
const heavyMs = heavy.map(([name, latex]) => {
  if (latex.length > 4096) throw new Error(`${name}: ${latex.length} bytes`);
  ours(latex);
  let best = Infinity;
  for (let r = 0; r < 20; r++) {
    const t0 = performance.now();
    ours(latex);
    best = Math.min(best, performance.now() - t0);
  }
  return [name, latex.length, best] as const;
});

const o = stats(oursMs);
const k = stats(theirsMs);
const f3 = (v: number) => v.toFixed(3).padStart(8);
console.log(harness());
console.log(`formula layout: ${formulas.length} school formulas, module ${(bytes.length / 1024).toFixed(1)} KB (${bytes.length} bytes)`);
console.log(`                         median ms   p95 ms  worst ms  all, ms`);
console.log(`LAYOUT (wasm, decoded)   ${f3(o.median)} ${f3(o.p95)} ${f3(o.worst)} ${f3(oursAll)}`);
console.log(`katex.renderToString     ${f3(k.median)} ${f3(k.p95)} ${f3(k.worst)} ${f3(theirsAll)}`);
console.log(`ours / KaTeX, all: ${(oursAll / theirsAll).toFixed(2)}`);
console.log(`our worst: ${worstOf(oursMs)}`);
for (const [name, len, ms] of heavyMs) console.log(`LAYOUT ${name} (${len} bytes): ${ms.toFixed(3)} ms`);
const fails = [
  oursAll < theirsAll ? '' : 'not faster than KaTeX',
  o.median <= 1 ? '' : 'typical above 1 ms',
  o.worst <= 25 && heavyMs.every(([, , ms]) => ms <= 25) ? '' : 'worst above 25 ms',
  bytes.length <= 2 * 1024 * 1024 ? '' : 'module above 2 MB',
].filter(Boolean);
console.log(fails.length === 0 ? 'goals met' : `goals missed: ${fails.join(', ')}`);
