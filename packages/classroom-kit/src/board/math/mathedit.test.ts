import { describe, expect, it } from 'vitest';
import { RejectReason } from '../../generated/moravine/collab/v1/op_pb';
import {
  commitPlan,
  finalEmpty,
  isKidGrade,
  keepUnsaved,
  mathContextOf,
  mathRun,
  typingCtx,
  unsavedOfProps,
  unsavedReasonOf,
  type MathEntryLike,
  type MathUnsaved,
} from './mathedit';

describe('the formula context of a class', () => {
  const cases: { entry: MathEntryLike | null; ctx: ReturnType<typeof mathContextOf> }[] = [
    { entry: null, ctx: undefined },
    { entry: { grade: 7, subjectFamily: 'PHYSICS', subjectName: 'Vật lí', language: 'VI' }, ctx: { grade: 7, family: 'PHYSICS', label: 'Vật lí', lang: 'vi' } },
    { entry: { gradeHint: 3, subjectFamily: 'MATH', subjectName: 'Toán', language: 'EN' }, ctx: { grade: 3, family: 'MATH', label: 'Toán', lang: 'en' } },
    { entry: { grade: 13, subjectFamily: 'HISTORY', subjectName: 'Sử' }, ctx: { grade: 0, label: 'Sử', lang: 'vi' } },
    { entry: { grade: null, gradeHint: null }, ctx: { grade: 0, label: '', lang: 'vi' } },
  ];
  for (const c of cases) it(JSON.stringify(c.entry), () => expect(mathContextOf(c.entry)).toEqual(c.ctx));
});

describe('the typing context', () => {
  const cases: { name: string; input: Parameters<typeof typingCtx>[0]; level: Parameters<typeof typingCtx>[1]; grade: number; family: string }[] = [
    { name: 'nothing known: grades 6–12 rules in mathematics', input: null, level: null, grade: 0, family: 'MATH' },
    { name: 'only the level', input: {}, level: 'G1_2', grade: 2, family: 'MATH' },
    { name: 'the class grade wins over the level', input: { grade: 11, family: 'CHEMISTRY' }, level: 'G3_5', grade: 11, family: 'CHEMISTRY' },
    { name: 'an unknown class grade (0) is kept', input: { grade: 0 }, level: 'G6_12', grade: 0, family: 'MATH' },
  ];
  for (const c of cases)
    it(c.name, () => {
      const t = typingCtx(c.input, c.level);
      expect([t.grade, t.family, t.language]).toEqual([c.grade, c.family, 'vi']);
    });

  it('grades 1 to 3 are the young ones', () => expect([0, 1, 3, 4, 12].map(isKidGrade)).toEqual([false, true, true, false, false]));
});

describe('refused formulas', () => {
  const cases: [RejectReason, string | undefined][] = [
    [RejectReason.MATH_INVALID, 'invalid'],
    [RejectReason.OP_TOO_LARGE, 'toolarge'],
    [RejectReason.NO_PERMISSION, 'noperm'],
    [RejectReason.BOARD_CLOSED, 'closed'],
    [RejectReason.OBJECT_DELETED, 'gone'],
    [RejectReason.UNKNOWN_OBJECT, 'gone'],
    [RejectReason.WRONG_PAGE, 'page'],
    [RejectReason.UNKNOWN_PAGE, 'page'],
    [RejectReason.PAGE_CHANGED, 'page'],
    [RejectReason.STALE, undefined],
    [RejectReason.PAGE_LIMIT, undefined],
  ];
  for (const [r, want] of cases) it(`${RejectReason[r]} → ${want}`, () => expect(unsavedReasonOf(r)).toBe(want));

  it('keeps only props whose first run is a formula, with their place and style', () => {
    const run = { text: 'x²', math: 'x^2', color: 'red', fontSize: 60, bold: true, italic: false };
    expect(unsavedOfProps('f', 'p1', 'page', { points: [10, 20], text: 'x²', color: 'red', fontSize: 60, bold: true, runs: [run] })).toEqual({
      id: 'f', pageId: 'p1', reason: 'page', x: 10, y: 20, color: 'red', fontSize: 60, bold: true, latex: 'x^2', text: 'x²',
    });
    expect(unsavedOfProps('t', 'p1', 'page', { points: [0, 0], text: 'hi', runs: [{ ...run, math: undefined, text: 'hi' }] })).toBeNull();
  });

  it('one entry per id, the newest last', () => {
    const u = (id: string, reason: MathUnsaved['reason']): MathUnsaved => ({ id, pageId: 'p1', reason, x: 0, y: 0, color: 'black', fontSize: 56, bold: false, latex: 'x', text: 'x' });
    const list = keepUnsaved(keepUnsaved(keepUnsaved([], u('a', 'invalid')), u('b', 'page')), u('a', 'noperm'));
    expect(list.map((e) => `${e.id}:${e.reason}`)).toEqual(['b:page', 'a:noperm']);
  });
});

describe('how a formula closes', () => {
  const f = (latex: string, text = latex, wide = false) => ({ latex, text, wide });
  const at = { inline: false, writable: true, fresh: true, exists: false };
  const cases: { name: string; final: ReturnType<typeof f>; o: typeof at; kind: string }[] = [
    { name: 'a new formula', final: f('x^2'), o: at, kind: 'add' },
    { name: 'a new formula of only holes sends nothing', final: f('\\square\\square', '□□'), o: at, kind: 'nothing' },
    { name: 'an edited formula emptied to holes is deleted', final: f('\\square', '□'), o: { ...at, fresh: false, exists: true }, kind: 'delete' },
    { name: 'an edited formula', final: f('y'), o: { ...at, fresh: false, exists: true }, kind: 'set' },
    { name: 'an edited formula whose object went: added anew', final: f('y'), o: { ...at, fresh: false, exists: false }, kind: 'add' },
    { name: 'wider than the page: kept unsaved', final: f('x', 'x', true), o: at, kind: 'toolarge' },
    { name: 'the page cannot be written', final: f('x'), o: { ...at, writable: false }, kind: 'nowhere' },
    { name: 'inside text: back to the box', final: f(''), o: { ...at, inline: true }, kind: 'inline' },
    { name: 'a dead session with only typed keys: its text', final: f('', 'ab'), o: at, kind: 'add' },
  ];
  for (const c of cases) it(c.name, () => expect(commitPlan(c.final, c.o).kind).toBe(c.kind));

  it('blank means no text and nothing but holes', () => {
    expect([f(''), f('', '  '), f('\\square'), f('', 'a'), f('a')].map(finalEmpty)).toEqual([true, true, true, false, false]);
  });

  it('a formula run carries its LaTeX; without LaTeX only the text form', () => {
    const style = { color: 'blue', fontSize: 56, bold: false };
    expect(mathRun(f('x^2', 'x²'), style)).toEqual({ text: 'x²', math: 'x^2', color: 'blue', fontSize: 56, bold: false, italic: false });
    expect(mathRun(f('', 'ab'), style)).toEqual({ text: 'ab', color: 'blue', fontSize: 56, bold: false, italic: false });
  });
});
