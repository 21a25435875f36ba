// The formula editor and palette through the kit's API: a keystroke with its
// relayout (target: at most 2 ms), a palette search (at most 1 ms), and the
// module memory that 8 live sessions take (at most 16 MB).
// Run: npx tsx tests/bench/math-edit.ts (builds the module first if needed)

import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { setMathRuntimeSource } from '@moravine/classroom-kit/board/math/api';
import { MathEditSession } from '@moravine/classroom-kit/board/math/edit';
import { MathRuntime } from '@moravine/classroom-kit/board/math/instance';
import { MATH_ABI_VERSION, OP } from '@moravine/classroom-kit/board/math/ops';
import { packSearch } from '@moravine/classroom-kit/board/math/packs';
import { Writer } from '@moravine/classroom-kit/board/core/wire';
import { harness, printTable, time, type Timing } from './measure';

const pkg = new URL('../../packages/board-math/', import.meta.url).pathname;
execFileSync('bash', [`${pkg}build-wasm.sh`], { stdio: 'inherit' });
const bytes = readFileSync(`${pkg}dist/board_math.wasm`);
const module = new WebAssembly.Module(bytes);
const rt = MathRuntime.fromModule(module, MATH_ABI_VERSION)!;
setMathRuntimeSource(() => rt);

const ctx = { grade: 9, family: 'MATH' as const, label: 'Toán', language: 'vi' as const };
const quadratic = 'x_{1,2}=\\frac{-b\\pm\\sqrt{\\Delta}}{2a}';
const long = Array.from({ length: 20 }, (_, i) => `\\frac{${i}}{${i + 1}}`).join('+');

function session(latex: string): MathEditSession {
  const opened = MathEditSession.open(ctx, latex);
  if (!opened.ok) throw new Error(opened.reason);
  return opened.value.session;
}

// Type a key, then take it back: every call relays the whole formula out.
function typing(latex: string): () => unknown {
  const s = session(latex);
  let odd = false;
  return () => {
    odd = !odd;
    return odd ? s.exec({ cmd: 'key', text: 'x' }) : s.exec({ cmd: 'backspace' });
  };
}

const rows: Timing[] = [
  time('EDIT_EXEC keystroke + relayout (quadratic formula)', typing(quadratic)),
  time(`EDIT_EXEC keystroke + relayout (${long.length}-byte sum of fractions)`, typing(long)),
  time('EDIT_EXEC fill a digit of 4782+8596 in columns', (() => {
    const s = session('4782+8596');
    s.exec({ cmd: 'toColumn' });
    let odd = false;
    return () => {
      odd = !odd;
      return odd ? s.exec({ cmd: 'key', text: '7' }) : s.exec({ cmd: 'backspace' });
    };
  })()),
  time('PACK_SEARCH "phan so" (grade 3)', () => packSearch({ grade: 3, family: 'MATH', role: 'student', language: 'vi' }, 'phan so')),
  time('PACK_SEARCH "căn bậc hai" (grade 9)', () => packSearch({ grade: 9, family: 'MATH', role: 'student', language: 'vi' }, 'căn bậc hai')),
  time('PACK_SEARCH "a" (many answers)', () => packSearch({ grade: 9, family: 'MATH', role: 'student', language: 'vi' }, 'a')),
];

// Memory: a bare instance, 8 sessions opened and edited.
interface Raw {
  memory: WebAssembly.Memory;
  math_alloc(n: number): number;
  math_free(a: number, n: number): void;
  math_call(op: number, a: number, n: number): number;
  math_out_ptr(): number;
}
const raw = new WebAssembly.Instance(module, {}).exports as unknown as Raw;
function rawCall(op: number, w: Writer): Uint8Array {
  const req = w.bytes();
  const addr = raw.math_alloc(req.length);
  new Uint8Array(raw.memory.buffer, addr, req.length).set(req);
  const n = raw.math_call(op, addr, req.length);
  raw.math_free(addr, req.length);
  return new Uint8Array(raw.memory.buffer, raw.math_out_ptr(), n).slice();
}
const before = raw.memory.buffer.byteLength;
for (let k = 0; k < 8; k++) {
  const reply = rawCall(OP.EDIT_OPEN, new Writer().u32(9).u8(0).str('Toán').u8(0).i32(45000).u8(0).str(long));
  const handle = new DataView(reply.buffer).getUint32(1, true);
  for (let j = 0; j < 200; j++) rawCall(OP.EDIT_EXEC, new Writer().u32(handle).u8(0).str('x'));
}
const grown = raw.memory.buffer.byteLength - before;

console.log(harness());
printTable(`math editor and palette, module ${(bytes.length / 1024).toFixed(1)} KB`, rows);
console.log(`module memory for 8 live sessions with 200 keys each: +${(grown / 1048576).toFixed(2)} MB (of ${(raw.memory.buffer.byteLength / 1048576).toFixed(2)} MB)`);
