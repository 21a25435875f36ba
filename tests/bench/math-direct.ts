// Direct formula editing: finding the highlighted token as the pointer
// moves over a formula of 50 tokens laid out by the engine (target: at most
// 1 ms per move), with and without the boxes already matched.
// Run: npx tsx tests/bench/math-direct.ts (builds the module first if needed)

import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { layoutMath, setMathRuntimeSource } from '@moravine/classroom-kit/board/math/api';
import { sourceTokens, tokenAt, tokenBoxes, type DirectGeo } from '@moravine/classroom-kit/board/math/direct/tokens';
import { MathRuntime } from '@moravine/classroom-kit/board/math/instance';
import { MATH_ABI_VERSION } from '@moravine/classroom-kit/board/math/ops';
import { formatMs, harness, printTable, time } from './measure';

const pkg = new URL('../../packages/board-math/', import.meta.url).pathname;
execFileSync('bash', [`${pkg}build-wasm.sh`], { stdio: 'inherit' });
const rt = MathRuntime.fromModule(new WebAssembly.Module(readFileSync(`${pkg}dist/board_math.wasm`)), MATH_ABI_VERSION)!;
setMathRuntimeSource(() => rt);

// 25 fractions: 50 numbers.
const latex = Array.from({ length: 25 }, (_, i) => `\\frac{${i + 10}}{${i + 3},5}`).join('+');
const layout = layoutMath(latex);
if (!layout.ok) throw new Error('no layout');
const tokens = sourceTokens(latex);
if (tokens.length !== 50) throw new Error(`${tokens.length} tokens`);
const geo: DirectGeo = { u: 0.02, left: 0, top: 0, w: (layout.value.w * 0.02) + 16, h: 120, pad: 8 };
const boxes = tokenBoxes(layout.value, tokens, geo);
if (boxes.some((b) => b === null)) throw new Error('a token without a box');

// A sweep of pointer positions across the whole formula and a little around it.
const points = Array.from({ length: 997 }, (_, i) => [((i * 37) % 1000) / 1000 * geo.w, ((i * 61) % 1000) / 1000 * geo.h] as const);
let k = 0;
const next = () => points[k++ % points.length]!;

console.log(harness());
const move = time('pointer move: nearest of 50 matched boxes', () => {
  const [x, y] = next();
  return tokenAt(boxes, x, y);
});
const cold = time('pointer move after a change: match 50 tokens, then the nearest', () => {
  const [x, y] = next();
  return tokenAt(tokenBoxes(layout.value, sourceTokens(latex), geo), x, y);
});
printTable(`direct editing: ${layout.value.items.length} drawn items, ${tokens.length} tokens`, [move, cold]);
const worst = Math.max(move.p90, cold.p90);
console.log(`Target: ≤ 1 ms per move (p90 ${formatMs(worst)}): ${worst <= 1 ? 'met' : 'NOT MET'}`);
