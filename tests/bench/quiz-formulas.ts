// A quiz question of 40 formulas, from a cold layout cache: what each
// formula picture does before its first paint (lay out and decode, its box
// in the line, its spoken form, the paint calls into a 2D context that
// draws nothing). Goal: all 40 in at most 20 ms (the median of the rounds,
// each with the layout cache emptied). The very first round also pays for
// the engine's own start (its code compiled on first calls): shown beside.
// Run: npx tsx tests/bench/quiz-formulas.ts (builds the module first if needed)

import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { register } from 'node:module';
import { clearLayoutCache, setMathRuntimeSource } from '@moravine/classroom-kit/board/math/api';
import { MathRuntime } from '@moravine/classroom-kit/board/math/instance';
import { MATH_ABI_VERSION } from '@moravine/classroom-kit/board/math/ops';
import { paintMath, type Paint2D } from '@moravine/classroom-kit/board/math/paint';
import { LAYOUT_SIZE, chipBox } from '@moravine/classroom-kit/math-text/chip-box';
import { spokenMath } from '@moravine/classroom-kit/math-text/spoken';
import { harness } from './measure';

// The readiness imports the math faces through the bundler: stubbed here.
register('./asset-stub.mjs', import.meta.url);
const { MathReady, mathPaintData, setMathReady } = await import('@moravine/classroom-kit/board/math/runtime');

const pkg = new URL('../../packages/board-math/', import.meta.url).pathname;
execFileSync('bash', [`${pkg}build-wasm.sh`], { stdio: 'inherit' });
const rt = MathRuntime.fromModule(new WebAssembly.Module(readFileSync(`${pkg}dist/board_math.wasm`)), MATH_ABI_VERSION)!;
setMathRuntimeSource(() => rt);
const ready = new MathReady({ engine: async () => rt, fonts: undefined, setTimer: () => 0, clearTimer: () => undefined });
setMathReady(ready);
await ready.request();

// Quiz-sized formulas: fractions, powers, roots, equations, a sign table.
const CHIPS = [
  '\\frac{1}{2}', '\\frac{3}{4}', '\\frac{2}{4}', '0{,}5', 'x^{2}', 'x^{2}+y^{2}=r^{2}', '\\sqrt{9}', '\\sqrt{x+1}',
  '3\\times4', '12:3', '2\\frac{1}{3}', '\\frac{a}{b}', 'a^{10}', '\\Delta=b^2-4ac', 'x_{1,2}=\\frac{-b\\pm\\sqrt{\\Delta}}{2a}', '90^\\circ',
  '\\pi r^2', 'S=\\frac{1}{2}ah', '|x-1|\\le3', '\\frac{x-1}{x+1}\\ge0', 'y=ax+b', '(a+b)^2', 'C=2\\pi r', 'v=\\frac{s}{t}',
  '\\sqrt[3]{27}', '\\log_2 8', '\\sin^2\\alpha+\\cos^2\\alpha=1', '5\\,\\text{cm}', '\\overline{AB}', '\\widehat{ABC}',
  '\\frac{1}{2}+\\frac{1}{3}', '\\frac{\\frac{1}{2}}{3}', '2^{3}=8', '10^{-3}', 'x\\ne0', '\\infty', '\\begin{cases}x+y=3\\\\x-y=1\\end{cases}', '\\vec{v}',
  '1{,}25\\times4', '\\frac{7}{10}',
];
if (CHIPS.length !== 40) throw new Error(`${CHIPS.length} chips`);

const noPaint = new Proxy({} as Record<string | symbol, unknown>, {
  get: (o, k) => (k in o ? o[k] : () => undefined),
  set: (o, k, v) => ((o[k] = v), true),
}) as unknown as Paint2D;

function question(): void {
  for (const latex of CHIPS) {
    const layout = mathPaintData(latex, LAYOUT_SIZE, false);
    if (!layout) throw new Error(`not laid out: ${latex}`);
    const box = chipBox(layout, 26);
    spokenMath(latex, true, 'vi');
    paintMath(noPaint, layout, { x: 1, y: box.baseline, k: box.k, color: '#101828' });
  }
}

const ROUNDS = 40;
const ms: number[] = [];
for (let r = 0; r < ROUNDS; r++) {
  clearLayoutCache();
  const t0 = performance.now();
  question();
  ms.push(performance.now() - t0);
}
const first = ms[0]!;
const sorted = [...ms].sort((a, b) => a - b);
const median = sorted[Math.floor(sorted.length / 2)]!;
console.log(harness());
console.log(`40 formula pictures from a cold layout cache: first ${first.toFixed(2)} ms, median ${median.toFixed(2)} ms, worst ${sorted[sorted.length - 1]!.toFixed(2)} ms (${ROUNDS} rounds)`);
const fails = [median <= 20 ? '' : 'median above 20 ms'].filter(Boolean);
console.log(fails.length === 0 ? 'goals met' : `goals missed: ${fails.join(', ')}`);
if (fails.length) process.exitCode = 1;
