// Formula editing through the board engine with the real formula module:
// opening a formula, its session and first layout (target: at most 30 ms),
// and one editor command with the repaint of its layout (within one 16 ms
// frame).
// Run: npx tsx tests/bench/math-engine.ts (builds the module first if needed)

import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { setMathRuntimeSource } from '@moravine/classroom-kit/board/math/api';
import { MathEditSession } from '@moravine/classroom-kit/board/math/edit';
import { MathRuntime } from '@moravine/classroom-kit/board/math/instance';
import { MATH_ABI_VERSION } from '@moravine/classroom-kit/board/math/ops';
import { paintMath, type Paint2D } from '@moravine/classroom-kit/board/math/paint';
import type { MathRuntimeHooks } from '@moravine/classroom-kit/board/math/mathedit-effects';
import { board } from './engine-board';
import { formatMs, harness, printTable, time } from './measure';

const pkg = new URL('../../packages/board-math/', import.meta.url).pathname;
execFileSync('bash', [`${pkg}build-wasm.sh`], { stdio: 'inherit' });
const rt = MathRuntime.fromModule(new WebAssembly.Module(readFileSync(`${pkg}dist/board_math.wasm`)), MATH_ABI_VERSION)!;
setMathRuntimeSource(() => rt);

const hooks: MathRuntimeHooks = {
  ready: () => true,
  request: () => {},
  onReady: () => () => {},
  onFailed: () => () => {},
  open: (ctx, latex, layout) => MathEditSession.open(ctx, latex, layout),
  textOf: () => null,
  classify: () => ({ ok: false, reason: 'not_loaded' }),
};

// A canvas that only takes the calls: the cost measured is the walk over the layout.
const nullCtx = new Proxy({} as Record<string, unknown>, {
  get: (t, k) => (typeof k === 'string' && k in t ? t[k] : () => {}),
  set: (t, k, v) => ((t[k as string] = v), true),
}) as unknown as Paint2D;

const quadratic = 'x_{1,2}=\\frac{-b\\pm\\sqrt{b^2-4ac}}{2a}';
const b = await board(500, { mathRuntime: hooks, mathStore: null });
const e = b.engine;
e.tapMath(200, 200);
e.mathExec({ cmd: 'setLatex', latex: quadratic });
e.finishMath();

let odd = false;
const rows = [
  time('open a new formula (session + first layout), then close it empty', () => {
    e.tapMath(1200, 700);
    e.finishMath();
  }),
  time('open the quadratic formula at a tap (session + layout + caret), then close it unchanged', () => {
    e.tapMath(210, 205);
    e.cancelMath();
  }),
  (() => {
    e.tapMath(210, 205);
    return time('editor command + repaint of its layout (quadratic formula)', () => {
      odd = !odd;
      const out = e.mathExec(odd ? { cmd: 'key', text: 'x' } : { cmd: 'backspace' })!;
      paintMath(nullCtx, out.layout, { x: 0, y: 0, k: 1, color: 'black' });
    });
  })(),
];

console.log(harness());
printTable('formula editing in the board engine', rows);
const [open, openAt, cmd] = rows as [(typeof rows)[0], (typeof rows)[0], (typeof rows)[0]];
const met = open.p90 <= 30 && openAt.p90 <= 30 && cmd.p90 <= 16;
console.log(`Targets: opening ≤ 30 ms (p90 ${formatMs(Math.max(open.p90, openAt.p90))}), command + repaint ≤ 16 ms (p90 ${formatMs(cmd.p90)}): ${met ? 'met' : 'NOT MET'}`);
e.dispose();
b.sync.stop();
