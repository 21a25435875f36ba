// The real engine from Node: its imports and exports, and every op's reply
// layout as far as this engine answers it.
import { beforeAll, describe, expect, it } from 'vitest';
import { Reader, Writer } from '../core/wire';
import { MATH_EXPORTS } from '../../../../board-math/check-imports.mjs';
import { MathRuntime } from './instance';
import { MALFORMED, MATH_ABI_VERSION, OP, ST } from './ops';
import { mathModule } from './test-module';

let module: WebAssembly.Module;
let rt: MathRuntime;

beforeAll(() => {
  module = mathModule();
  rt = MathRuntime.fromModule(module, MATH_ABI_VERSION)!;
});

const call = (op: number, write?: (w: Writer) => void): Uint8Array | 'trap' | undefined => {
  const w = new Writer();
  write?.(w);
  return rt.call(op, write ? w.bytes() : null);
};
const status = (op: number, write?: (w: Writer) => void): number[] | undefined => {
  const r = call(op, write);
  if (r === 'trap') throw new Error('trap');
  return r ? [...r] : undefined;
};
const ctx = (w: Writer) => w.u32(7).u8(0).str('Toán').u8(0);
const query = (w: Writer) => w.u32(7).u8(0).u8(1).u8(0);

describe('module surface', () => {
  it('imports nothing and exports exactly the contract', () => {
    expect(WebAssembly.Module.imports(module)).toEqual([]);
    expect(WebAssembly.Module.exports(module).map((e) => e.name).sort()).toEqual([...MATH_EXPORTS].sort());
  });

  it('has ABI 4 and a stable self-test', () => {
    const ex = new WebAssembly.Instance(module, {}).exports as unknown as { math_abi_version(): number; math_selftest(): number };
    expect(ex.math_abi_version()).toBe(4);
    expect(ex.math_selftest() >>> 0).toBe(rt.selftest());
  });
});

describe('op layouts', () => {
  it('VERSION and PACK_VERSION answer a u32 after OK', () => {
    expect(status(OP.VERSION)).toEqual([ST.OK, 4, 0, 0, 0]);
    expect(status(OP.PACK_VERSION)).toEqual([ST.OK, 1, 0, 0, 0]);
  });

  it.each<[string, string, number[]]>([
    ['a plain formula', 'x^2+1', [ST.OK]],
    ['Vietnamese inside \\text', '\\text{Diện tích hình vuông} S=a^2', [ST.OK]],
    ['empty', '', [ST.INVALID, 1]],
    ['4,097 bytes', 'x'.repeat(4097), [ST.INVALID, 2]],
    ['seventeen braces', '{'.repeat(17) + '}'.repeat(17), [ST.INVALID, 5]],
    ['a C1 control character', 'a\u0085', [ST.INVALID, 6]],
    ['a zero-width space', 'a\u200bb', [ST.INVALID, 7]],
    ['crossed environments', '\\begin{cases} x \\end{aligned}', [ST.INVALID, 4]],
  ])('VALIDATE: %s', (_n, latex, want) => {
    expect(status(OP.VALIDATE, (w) => w.str(latex))).toEqual(want);
  });

  it('VALIDATE_RUN checks the text form after the LaTeX', () => {
    expect(status(OP.VALIDATE_RUN, (w) => w.str('x').str(''))).toEqual([ST.INVALID, 8]);
    expect(status(OP.VALIDATE_RUN, (w) => w.str('x').str('x'))).toEqual([ST.OK]);
  });

  it('FALLBACK_TEXT answers the text form, or the parse status', () => {
    const reply = call(OP.FALLBACK_TEXT, (w) => w.str('\\frac{1}{2}+\\sqrt{x}')) as Uint8Array;
    const r = new Reader(reply);
    expect(r.u8()).toBe(ST.OK);
    expect(r.str()).toBe('1/2+√x');
    expect(r.left).toBe(0);
    expect(status(OP.FALLBACK_TEXT, (w) => w.str('\\frac'.repeat(820)))).toEqual([ST.TOO_DEEP]);
    expect(status(OP.FALLBACK_TEXT, (w) => w.str('\\sqrt'.repeat(820) + 'x'))).toEqual([ST.TOO_DEEP]);
    expect(status(OP.FALLBACK_TEXT, (w) => w.str('\\left( x'))).toEqual([ST.BAD_LATEX]);
  });

  it.each<[string, number, (w: Writer) => void]>([
    ['editor range', 30, () => {}],
  ])('%s answers UNIMPLEMENTED', (_n, op, write) => {
    expect(status(op, write)).toEqual([ST.UNIMPLEMENTED]);
  });

  it('CONVERT answers the LaTeX and, on commit, the text form', () => {
    const r = new Reader(call(OP.CONVERT, (w) => ctx(w).u8(0).str('x/2')) as Uint8Array);
    expect([r.u8(), r.str(), r.str(), r.left]).toEqual([ST.OK, '\\frac{x}{2}', 'x/2', 0]);
  });

  it.each<[string, number, (w: Writer) => void]>([
    ['CHIPS', OP.CHIPS, (w) => ctx(w).str('ab')],
    ['PACK_STRIP', OP.PACK_STRIP, query],
    ['PACK_FREQUENT', OP.PACK_FREQUENT, query],
    ['PACK_STRUCTURE', OP.PACK_STRUCTURE, query],
    ['PACK_GROUPS', OP.PACK_GROUPS, (w) => query(w).u8(0)],
    ['PACK_SEARCH', OP.PACK_SEARCH, (w) => query(w).str('phan so')],
    ['PACK_KEYPAD', OP.PACK_KEYPAD, (w) => w.u32(3)],
  ])('%s answers OK with a list', (_n, op, write) => {
    const reply = call(op, write) as Uint8Array;
    const r = new Reader(reply);
    expect(r.u8()).toBe(ST.OK);
    expect(r.u32()).toBeGreaterThan(0);
  });

  it('answers malformed requests and unknown ops with 0xFFFFFFFF, without a rebuild', () => {
    expect(MALFORMED).toBe(0xffffffff);
    const epoch = rt.epoch;
    expect(status(OP.VALIDATE, (w) => w.u32(50).u8(1))).toBeUndefined();
    expect(status(OP.PACK_SEARCH, (w) => query(w).str('a'.repeat(257)))).toBeUndefined();
    expect(status(19)).toBeUndefined();
    expect(status(46)).toBeUndefined();
    expect(rt.epoch).toBe(epoch);
  });

  it('keeps answering after its memory grows (the buffer is read again)', () => {
    const big = ' '.repeat(4_000_000);
    expect(status(OP.FALLBACK_TEXT, (w) => w.str(big))).toEqual([ST.OUT_OF_BUDGET]);
    expect(rt.scratchCapacity).toBeGreaterThanOrEqual(4_000_004);
    expect(status(OP.VERSION)).toEqual([ST.OK, 4, 0, 0, 0]);
  });
});
