// The palette through the page's calls on the real engine.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { setMathRuntimeSource } from './api';
import { MathRuntime } from './instance';
import { MATH_ABI_VERSION } from './ops';
import {
  keypadPages,
  packFrequent,
  packGroups,
  packSearch,
  packStrip,
  packStructure,
  pasteClassify,
  pasteToFormula,
  type PackQuery,
} from './packs';
import { mathModule } from './test-module';

beforeAll(() => {
  const rt = MathRuntime.fromModule(mathModule(), MATH_ABI_VERSION)!;
  setMathRuntimeSource(() => rt);
});
afterAll(() => setMathRuntimeSource(null));

const student = (grade: number, family: PackQuery['family'] = 'MATH'): PackQuery => ({ grade, family, role: 'student', language: 'vi' });
const ids = (res: { ok: boolean; value?: { id: string }[] }) => (res.ok ? res.value!.map((i) => i.id) : ['<failed>']);

describe('palette packs', () => {
  it('finds the fraction for a grade-3 student with and without diacritics', () => {
    for (const text of ['phan so', 'Phân số']) {
      const res = packSearch(student(3), text);
      expect(res.ok && res.value[0]).toMatchObject({
        id: 'frac',
        label: 'Phân số',
        labelEn: 'Fraction',
        latex: '\\frac{\\square}{\\square}',
        group: 'fractions',
        action: 'template',
        tabKeyword: 'phanso',
        typeWord: '/',
      });
    }
  });

  it('cuts a search past the engine limit instead of failing', () => {
    expect(packSearch(student(8), 'đ'.repeat(200)).ok).toBe(true);
  });

  it.each<[string, PackQuery, string[]]>([
    ['grade 2 student: none', student(2), []],
    ['grade 3 student', student(3), ['column_calc', 'div_remainder']],
    ['grade 12 student', student(12), ['variation_table', 'integral']],
    ['grade 12 teacher', { ...student(12), role: 'teacher' }, ['variation_table', 'integral', 'definite_integral']],
  ])('strip: %s', (_n, q, want) => {
    expect(ids(packStrip(q))).toEqual(want);
  });

  it('marks written calculation as the column action', () => {
    const res = packStrip(student(3));
    expect(res.ok && res.value[0]).toMatchObject({ id: 'column_calc', action: 'column', latex: '' });
  });

  it('answers frequent items, the structure row, groups and keypad pages', () => {
    expect(ids(packFrequent(student(5)))).toEqual(['percent', 'circle_area', 'unit_cm3', 'speed']);
    expect(ids(packStructure(student(3)))).toEqual(['frac', 'paren']);
    const groups = packGroups(student(10, 'CHEMISTRY'), false);
    expect(groups.ok && groups.value.map((g) => g.id)).toContain('chemistry');
    expect(groups.ok && groups.value.find((g) => g.id === 'chemistry')!.label).toBe('Hoá học');
    const pages = keypadPages(1);
    expect(pages.ok && pages.value.map((p) => [p.id, p.first])).toEqual([['numbers', true]]);
  });
});

describe('paste through the engine', () => {
  const ctx = { grade: 9, family: 'MATH' as const, label: 'Toán', language: 'vi' as const };

  it('reads the board’s own copy format back as its LaTeX', () => {
    const html =
      '<math xmlns="http://www.w3.org/1998/Math/MathML" data-moravine-board="math"><semantics><mrow><mtext>1/2</mtext></mrow>' +
      '<annotation encoding="application/x-tex">\\frac{1}{2}</annotation></semantics></math>';
    expect(pasteClassify('1/2', html, ctx, false)).toEqual({
      ok: true,
      value: { hasMath: true, offerKeepText: false, offerConvert: false, runs: [{ kind: 'math', text: '\\frac{1}{2}' }] },
    });
  });

  it('answers for the largest paste the page passes on', () => {
    const res = pasteClassify('ắ'.repeat(20_000), '<p>' + 'ắ'.repeat(40_000) + '</p>', ctx, false);
    expect(res.ok).toBe(true);
  });

  it('puts everything into the formula inside one', () => {
    expect(pasteToFormula('x^2', '', ctx)).toEqual({ ok: true, value: 'x^{2}' });
  });
});
