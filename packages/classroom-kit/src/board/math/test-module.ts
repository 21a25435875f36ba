// Test helpers: the real engine (built unless it was built from today's sources) and tiny
// hand-encoded doubles for the ABI-mismatch, trap and reply-decoding cases.

import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const pkg = fileURLToPath(new URL('../../../../board-math/', import.meta.url));

let bytes: Uint8Array<ArrayBuffer> | null = null;

/** The bytes of board_math.wasm, built first unless it was built from exactly these sources. */
export function mathBytes(): Uint8Array<ArrayBuffer> {
  if (!bytes) {
    execFileSync('bash', [`${pkg}build-wasm.sh`], { stdio: 'inherit' });
    bytes = new Uint8Array(readFileSync(`${pkg}dist/board_math.wasm`));
  }
  return bytes;
}

export const mathModule = (): WebAssembly.Module => new WebAssembly.Module(mathBytes());

export interface MathDoubleSpec {
  /** What math_abi_version answers; 4 is this ABI. */
  version?: number;
  /** math_call answers these bytes (written at address 16) for every op. */
  reply?: number[];
  /** math_call traps (unreachable) for this op. */
  trapOp?: number;
  /** math_call recurses without end for this op: the engine runs out of native stack. */
  recurseOp?: number;
}

const uleb = (v: number): number[] => {
  const out: number[] = [];
  do {
    let b = v & 0x7f;
    v >>>= 7;
    if (v !== 0) b |= 0x80;
    out.push(b);
  } while (v !== 0);
  return out;
};
const leb = (v: number): number[] => {
  const out: number[] = [];
  let x = v | 0;
  for (;;) {
    const b = x & 0x7f;
    x >>= 7;
    const done = (x === 0 && (b & 0x40) === 0) || (x === -1 && (b & 0x40) !== 0);
    out.push(done ? b : b | 0x80);
    if (done) return out;
  }
};
const name = (s: string): number[] => [...uleb(s.length), ...new TextEncoder().encode(s)];
const section = (id: number, items: number[][]): number[] => {
  const body = [...uleb(items.length), ...items.flat()];
  return [id, ...uleb(body.length), ...body];
};
const I32 = 0x7f;
const fn = (params: number[], results: number[]): number[] => [0x60, ...uleb(params.length), ...params, ...uleb(results.length), ...results];

/** A module with the engine's exports whose math_call answers a fixed reply. */
export const mathDouble = (spec: MathDoubleSpec = {}): WebAssembly.Module => new WebAssembly.Module(mathDoubleBytes(spec));

/** The bytes of mathDouble's module. */
export function mathDoubleBytes(spec: MathDoubleSpec = {}): Uint8Array<ArrayBuffer> {
  const reply = spec.reply ?? [0, 4, 0, 0, 0];
  const types = [fn([], [I32]), fn([I32], [I32]), fn([I32, I32], []), fn([I32, I32, I32], [I32])];
  const ifOp = (op: number | undefined, body: number[]): number[] =>
    op === undefined ? [] : [0x20, 0, 0x41, ...leb(op), 0x46, 0x04, 0x40, ...body, 0x0b];
  const funcs: [string, number, number[]][] = [
    ['math_abi_version', 0, [0x41, ...leb(spec.version ?? 4)]],
    ['math_selftest', 0, [0x41, 7]],
    ['math_alloc', 1, [0x41, ...leb(1024)]],
    ['math_free', 2, []],
    ['math_out_ptr', 0, [0x41, 16]],
    [
      'math_call',
      3,
      [
        ...ifOp(spec.trapOp, [0x00]),
        ...ifOp(spec.recurseOp, [0x20, 0, 0x20, 1, 0x20, 2, 0x10, 5, 0x1a]),
        0x41,
        ...leb(reply.length),
      ],
    ],
  ];
  const code = funcs.map(([, , body]) => {
    const b = [0, ...body, 0x0b];
    return [...uleb(b.length), ...b];
  });
  const bytes = [
    ...[0x00, 0x61, 0x73, 0x6d, 1, 0, 0, 0],
    ...section(1, types),
    ...section(3, funcs.map(([, t]) => uleb(t))),
    ...section(5, [[0x00, 1]]),
    ...section(7, [[...name('memory'), 2, 0], ...funcs.map(([n], i) => [...name(n), 0, ...uleb(i)])]),
    ...section(10, code),
    ...section(11, [[0x00, 0x41, 16, 0x0b, ...uleb(reply.length), ...reply]]),
  ];
  return new Uint8Array(bytes);
}
