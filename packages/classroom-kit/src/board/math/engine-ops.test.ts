// The layout, speech, line metrics and source box answered by the real
// engine through the kit's API; source positions are a JS string's own
// indices (UTF-16), Vietnamese and astral letters included.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { currentMathRuntime, layoutMath, ruledSize, setMathRuntimeSource, textLineMetrics } from './api';
import { MathRuntime } from './instance';
import { MATH_ABI_VERSION } from './ops';
import { speechOf } from './packs';
import { HOLE, sourceCheck, sourceFromLatex, sourceHole, sourceInsert, sourceKey, sourceToLatex } from './source';
import { mathBytes } from './test-module';

beforeAll(() => {
  const rt = MathRuntime.fromModule(new WebAssembly.Module(mathBytes()), MATH_ABI_VERSION)!;
  setMathRuntimeSource(() => rt);
});
afterAll(() => setMathRuntimeSource(null));

const value = <T>(r: { ok: true; value: T } | { ok: false; reason: string }): T => {
  if (!r.ok) throw new Error(r.reason);
  return r.value;
};

describe('the engine through the kit', () => {
  it('lays out at the size asked, with the digits of the ruled size one cell high', () => {
    const small = value(layoutMath('\\frac{1}{2}', { size: 10_000 }));
    const big = value(layoutMath('\\frac{1}{2}', { size: 40_000 }));
    expect(Math.abs(big.w - 4 * small.w)).toBeLessThan(40);
    expect(small.items.map((i) => i.tag)).toEqual(['glyph', 'glyph', 'rule']);
    const zero = value(layoutMath('0', { size: value(ruledSize()) }));
    expect(Math.abs(zero.ascent + zero.descent - 32_000)).toBeLessThan(100);
    const line = value(textLineMetrics(45_000, [{ ascent: 90_000, descent: 1 }]));
    expect(line.baseline).toBe(90_000);
    expect(line.height).toBeGreaterThan(90_000);
  });

  it.each<[string, string, string]>([
    ['\\sqrt{x}', 'căn bậc hai của x', 'square root of x'],
    ['\\frac{a}{b}', 'phân số, tử a, mẫu b', 'fraction, a over b'],
  ])('reads %s aloud', (latex, vi, en) => {
    expect(value(speechOf(latex, 'vi'))).toBe(vi);
    expect(value(speechOf(latex, 'en'))).toBe(en);
  });

  it.each<[string, string, string, number, number]>([
    // source, key, the text before the caret, expected selection as the text around it
    ['Độ dài: 12', '/', 'Độ dài: 12', 0, 0],
    ['𝑥^{2}', '+', '𝑥^{2', 0, 0],
  ])('keys at UTF-16 positions: %s %s', (source, key, before) => {
    const at = before.length;
    const edit = value(sourceKey(source, at, at, key));
    expect(edit.handled).toBe(true);
    const s = edit.source;
    if (key === '/') {
      expect(s).toBe(`Độ dài: \\frac{12}{${HOLE}}`);
      expect(s.slice(edit.a, edit.b)).toBe(HOLE);
    } else {
      expect(s).toBe('𝑥^{2}+');
      expect(edit.a).toBe(s.length);
    }
  });

  it('converts, inserts, checks and finds holes over Vietnamese text', () => {
    expect(value(sourceToLatex('\\text{Diện tích}=□\nS=\\pi r^2'))).toBe(
      '\\begin{aligned}\\text{Diện tích}&=\\square \\\\ S&=\\pi r^2\\end{aligned}',
    );
    expect(value(sourceFromLatex('\\begin{aligned}a&=\\square \\\\ b&=1\\end{aligned}'))).toBe(`a=${HOLE}\nb=1`);
    const src = 'Độ dài ';
    const ins = value(sourceInsert(src, src.length, src.length, '\\sqrt{\\square}'));
    expect(ins.source.slice(ins.a, ins.b)).toBe(HOLE);
    const checked = 'Đ\\foo{x \\hline';
    const issues = value(sourceCheck(checked));
    expect(issues.map((i) => [i.code, i.at])).toEqual([
      ['unknown_command', checked.indexOf('\\')],
      ['missing_close', checked.indexOf('{')],
    ]);
    const text = 'Ước số □ và \\frac{□}{2}';
    const hole = value(sourceHole(text, 1));
    expect(hole.found).toBe(true);
    expect(hole.a).toBe(text.lastIndexOf(HOLE));
  });
});

describe('the deepest formulas the parser accepts', () => {
  // The module's shadow stack is set explicitly at build time: the
  // recursion of layout, text form and speech at the depth cap fits in it,
  // and one level more is refused as too deep, never a trap.
  it.each<[string, (n: number) => string]>([
    ['nested groups', (n) => '{'.repeat(n) + 'x' + '}'.repeat(n)],
    ['nested radicals', (n) => '\\sqrt{'.repeat(n) + 'x' + '}'.repeat(n)],
    ['nested fractions', (n) => '\\frac{'.repeat(n) + '1' + '}{2}'.repeat(n)],
    ['nested fences', (n) => '\\left('.repeat(n) + 'x' + '\\right)'.repeat(n)],
    ['nested scripts', (n) => 'x^{'.repeat(n) + 'y' + '}'.repeat(n)],
    ['chained negations', (n) => '\\not'.repeat(n) + '='],
  ])('%s lay out and read aloud at the cap; one more is too deep', (_n, nest) => {
    const before = currentMathRuntime()!.epoch;
    let n = 1;
    while (layoutMath(nest(n + 1)).ok) n++;
    expect(n).toBeGreaterThan(5);
    expect(speechOf(nest(n), 'vi').ok).toBe(true);
    expect(layoutMath(nest(n + 1))).toEqual({ ok: false, reason: 'too_deep' });
    expect(currentMathRuntime()!.epoch).toBe(before);
  });
});
