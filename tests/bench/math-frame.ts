// The formula editor frame's canvas repaint for one editor output (target:
// at most 4 ms): slot frames, selection, the formula, underline, caret, the
// column cells' hints and the template name, into a context that only
// takes the calls, so the cost measured is the frame's own walk.
// Run: npx tsx tests/bench/math-frame.ts (builds the module first if needed)

import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { setMathRuntimeSource } from '@moravine/classroom-kit/board/math/api';
import { MathEditSession } from '@moravine/classroom-kit/board/math/edit';
import type { EditCommand, EditOutput } from '@moravine/classroom-kit/board/math/edit-record';
import { geometry } from '@moravine/classroom-kit/board/math/frame/geometry';
import { FRAME_TOKENS, paintFrame, readFrameColors, type FrameCtx } from '@moravine/classroom-kit/board/math/frame/paint-frame';
import { MathRuntime } from '@moravine/classroom-kit/board/math/instance';
import { MATH_ABI_VERSION } from '@moravine/classroom-kit/board/math/ops';
import { harness, printTable, time } from './measure';

const TARGET_MS = 4;
const pkg = new URL('../../packages/board-math/', import.meta.url).pathname;
execFileSync('bash', [`${pkg}build-wasm.sh`], { stdio: 'inherit' });
const rt = MathRuntime.fromModule(new WebAssembly.Module(readFileSync(`${pkg}dist/board_math.wasm`)), MATH_ABI_VERSION)!;
setMathRuntimeSource(() => rt);

const ctx = { grade: 5, family: 'MATH' as const, label: 'Toán', language: 'vi' as const };
function outputOf(latex: string, commands: EditCommand[]): EditOutput {
  const opened = MathEditSession.open(ctx, latex);
  if (!opened.ok) throw new Error(opened.reason);
  let out = opened.value.output;
  for (const c of commands) {
    const r = opened.value.session.exec(c);
    if (!r.ok) throw new Error(r.reason);
    out = r.value;
  }
  return out;
}

const nullCtx = new Proxy({} as Record<string, unknown>, {
  get: (t, k) => (typeof k === 'string' && k in t ? t[k] : () => {}),
  set: (t, k, v) => ((t[k as string] = v), true),
}) as unknown as FrameCtx;
const colors = readFrameColors(() => '');
void FRAME_TOKENS;

const cases: [string, EditOutput][] = [
  ['column multiplication 4782 × 36 being filled', outputOf('4782\\times36', [{ cmd: 'toColumn' }, { cmd: 'key', text: '2' }])],
  ['column addition 4782 + 8596 with carries', outputOf('4782+8596', [{ cmd: 'toColumn' }, { cmd: 'toggleCarry' }])],
  ['quadratic formula with a selection', outputOf('x_{1,2}=\\frac{-b\\pm\\sqrt{\\Delta}}{2a}', [{ cmd: 'selectAll' }])],
  ['a long sum of fractions with empty slots', outputOf(Array.from({ length: 20 }, (_, i) => `\\frac{${i}}{\\square}`).join('+'), [])],
];

const rows = cases.map(([name, out]) => {
  const g = geometry(out, { fontSize: 56 }, 0.75);
  return time(`repaint: ${name}`, () => paintFrame(nullCtx, out, g, { mode: 'inplace', ink: '#1f2a44', bold: false, colors, fontPx: 42, dpr: 2 }));
});

console.log(harness());
printTable(`formula editor frame repaint per output (target ≤ ${TARGET_MS} ms)`, rows);
const over = rows.filter((r) => r.p90 > TARGET_MS);
if (over.length > 0) {
  console.error(`over ${TARGET_MS} ms: ${over.map((r) => r.name).join(', ')}`);
  process.exitCode = 1;
}
