// The formula engine through the kit's API, copies in and out included:
// VALIDATE (target: under 0.1 ms), parsing typical school formulas
// (FALLBACK_TEXT), instantiation (under 50 ms) and the module's size.
// Run: npx tsx tests/bench/board-math.ts (builds the module first if needed)

import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fallbackText, setMathRuntimeSource, validateMath } from '@moravine/classroom-kit/board/math/api';
import { MathRuntime } from '@moravine/classroom-kit/board/math/instance';
import { MATH_ABI_VERSION } from '@moravine/classroom-kit/board/math/ops';
import { harness, printTable, time, type Timing } from './measure';

const pkg = new URL('../../packages/board-math/', import.meta.url).pathname;
execFileSync('bash', [`${pkg}build-wasm.sh`], { stdio: 'inherit' });
const bytes = readFileSync(`${pkg}dist/board_math.wasm`);
const module = new WebAssembly.Module(bytes);
const rt = MathRuntime.fromModule(module, MATH_ABI_VERSION)!;
setMathRuntimeSource(() => rt);

const quadratic = 'x_{1,2}=\\frac{-b\\pm\\sqrt{\\Delta}}{2a}';
const limit = '\\lim_{x\\to 0}\\frac{\\sin x}{x}=1';
const system = '\\begin{cases} 2x+3y=7 \\\\ x-y=1 \\end{cases}';
const signTable =
  '\\begin{array}{c|ccccc} x & -\\infty &  & 2 &  & +\\infty \\\\ \\hline f(x) &  & - & 0 & + &  \\end{array}';
const chem = '\\ce{2KMnO4 ->[t^o] K2MnO4 + MnO2 + O2 ^}';
const long = Array.from({ length: 40 }, (_, i) => `\\frac{${i}}{${i + 1}}`).join('+');

for (const f of [quadratic, limit, system, signTable, chem, long]) {
  if (!validateMath(f).ok || !fallbackText(f).ok) throw new Error(`not accepted: ${f}`);
}

const rows: Timing[] = [
  time('VALIDATE (quadratic formula)', () => validateMath(quadratic)),
  time(`VALIDATE (${long.length}-byte sum of fractions)`, () => validateMath(long)),
  time('FALLBACK_TEXT (quadratic formula: parse + text form)', () => fallbackText(quadratic)),
  time('FALLBACK_TEXT (limit)', () => fallbackText(limit)),
  time('FALLBACK_TEXT (system in cases)', () => fallbackText(system)),
  time('FALLBACK_TEXT (sign table array)', () => fallbackText(signTable)),
  time('FALLBACK_TEXT (\\ce reaction)', () => fallbackText(chem)),
  time(`FALLBACK_TEXT (${long.length}-byte sum of fractions)`, () => fallbackText(long)),
  time('MathRuntime.fromModule (instantiate, ABI check)', () => MathRuntime.fromModule(module, MATH_ABI_VERSION), {
    warmupMs: 200,
    sampleMs: 20,
    samples: 20,
  }),
  time('WebAssembly.Module (compile from bytes)', () => new WebAssembly.Module(bytes), { warmupMs: 200, sampleMs: 50, samples: 10 }),
];

console.log(harness());
printTable(`board math: ops through the kit's API, module ${(bytes.length / 1024).toFixed(1)} KB (${bytes.length} bytes)`, rows);
