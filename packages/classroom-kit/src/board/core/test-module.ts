// Test helpers: the real module (built when missing or stale) and tiny
// hand-encoded doubles for the ABI-mismatch and trap cases.

import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const pkg = fileURLToPath(new URL('../../../../board-core/', import.meta.url));

let bytes: Uint8Array<ArrayBuffer> | null = null;

/** The bytes of board_core.wasm, built first if its sources are newer. */
export function coreBytes(): Uint8Array<ArrayBuffer> {
  if (!bytes) {
    execFileSync('bash', [`${pkg}build-wasm.sh`], { stdio: 'inherit' });
    bytes = new Uint8Array(readFileSync(`${pkg}dist/board_core.wasm`));
  }
  return bytes;
}

export function coreModule(): WebAssembly.Module {
  return new WebAssembly.Module(coreBytes());
}

export interface DoubleSpec {
  /** What every bc_call replies (as one u32); 5 is this ABI. */
  version?: number;
  /** bc_call traps for this op. */
  trapOp?: number;
  /** bc_core_drop traps (so that a test sees whether it was called). */
  dropTraps?: boolean;
}

const leb = (v: number): number[] => {
  // Signed LEB128 of a 32-bit value.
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
const name = (s: string): number[] => [...uleb(s.length), ...new TextEncoder().encode(s)];
const section = (id: number, items: number[][]): number[] => {
  const body = [...uleb(items.length), ...items.flat()];
  return [id, ...uleb(body.length), ...body];
};

const I32 = 0x7f;
const F64 = 0x7c;
const fn = (params: number[], results: number[]): number[] => [0x60, ...uleb(params.length), ...params, ...uleb(results.length), ...results];

/** A module with the core's exports whose calls all answer `version`. */
export function coreDouble(spec: DoubleSpec = {}): WebAssembly.Module {
  const version = spec.version ?? 5;
  const types = [fn([], []), fn([I32], [I32]), fn([I32, I32], []), fn([], [I32]), fn([I32], []), fn([I32, I32, I32, I32], [I32]), fn([I32, F64, I32, I32], [I32])];
  // Export name, type index, body (locals count 0 first, then code, end).
  const funcs: [string, number, number[]][] = [
    ['_initialize', 0, []],
    ['bc_alloc', 1, [0x41, ...leb(1024)]],
    ['bc_free', 2, []],
    ['bc_out_ptr', 3, [0x41, ...leb(16)]],
    ['bc_core_new', 3, [0x23, 0, 0x41, 1, 0x6a, 0x24, 0, 0x23, 0]],
    ['bc_core_drop', 4, spec.dropTraps ? [0x00] : []],
    [
      'bc_call',
      5,
      [
        ...[0x20, 1, 0x41, ...leb(spec.trapOp ?? -1), 0x46, 0x04, 0x40, 0x00, 0x0b],
        ...[0x41, ...leb(16), 0x41, ...leb(version), 0x36, 2, 0],
        ...[0x41, 4],
      ],
    ],
    ['bc_outline', 6, [0x41, 0]],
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
    ...section(6, [[I32, 1, 0x41, 0, 0x0b]]),
    ...section(7, [[...name('memory'), 2, 0], ...funcs.map(([n], i) => [...name(n), 0, ...uleb(i)])]),
    ...section(10, code),
  ];
  return new WebAssembly.Module(new Uint8Array(bytes));
}
