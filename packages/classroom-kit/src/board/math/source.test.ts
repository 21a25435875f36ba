import { afterEach, describe, expect, it } from 'vitest';
import { Writer } from '../core/wire';
import { setMathRuntimeSource } from './api';
import { MathRuntime } from './instance';
import { MATH_ABI_VERSION } from './ops';
import { sourceCheck, unwrapTexDelims } from './source';
import { mathDouble } from './test-module';

afterEach(() => setMathRuntimeSource(null));

describe('unwrapping pasted TeX delimiters', () => {
  it.each<[string, string, string | undefined]>([
    ['double dollars', '  $$x^2$$ ', 'x^2'],
    ['display brackets', '\\[ \\frac{1}{2} \\]', '\\frac{1}{2}'],
    ['inline parentheses', '\\(a+b\\)', 'a+b'],
    ['single dollars', '$y$', 'y'],
    ['two formulas with words between', '$a$ và $b$', undefined],
    ['two bracketed formulas', '\\(a\\) và \\(b\\)', undefined],
    ['an empty inside', '$$ $$', undefined],
    ['no delimiters', 'x^2', undefined],
    ['an escaped bracket inside is kept', '$\\\\(x)$', '\\\\(x)'],
  ])('%s', (_n, pasted, want) => {
    expect(unwrapTexDelims(pasted)).toBe(want);
  });
});

describe('checking the source', () => {
  it('drops unknown-command issues for table rules', () => {
    const w = new Writer().u8(0).u32(3);
    w.u8(3).u32(10).str('\\hline');
    w.u8(1).u32(2).str('');
    w.u8(3).u32(20).str('\\cline{1-2}');
    const rt = MathRuntime.fromModule(mathDouble({ reply: [...w.bytes()] }), MATH_ABI_VERSION)!;
    setMathRuntimeSource(() => rt);
    expect(sourceCheck('x')).toEqual({ ok: true, value: [{ code: 'missing_close', at: 2, arg: '' }] });
  });
});
