import { describe, expect, it } from 'vitest';
import type { CalcCell, CalcState } from '../edit-record';
import type { MathLayout } from '../layout-record';
import { CALC_CELL, calcBarSpec, calcHints, calcProgress, calcSlotShown, cellBox, noticeKey } from './calc';

const cell = (path: number[], kind = 'result', filled = false): CalcCell => ({ path, id: path.join('.'), kind, group: 0, filled });
const calc = (o: Partial<CalcState>): CalcState => ({ op: 'add', style: '', flags: 0, places: 0, cells: [cell([0, 2, 1])], current: 0, next: -1, ...o });
const ids = (c: CalcState) => calcBarSpec(c).buttons.map((b) => b.id);

describe('calcBarSpec', () => {
  it.each<[string, Partial<CalcState>, string[]]>([
    ['an addition with carries to find', { flags: 32 }, ['carry']],
    ['an addition with carries on', { flags: 1 }, ['carry']],
    ['an addition without carries', {}, []],
    ['a division that can take a zero', { op: 'div', flags: 8 | 32 }, ['addZero']],
    ['a division that cannot', { op: 'div', flags: 32 }, []],
    ['a multiplication with partial products', { op: 'mul', flags: 32, cells: [cell([0, 2, 1], 'partial')] }, []],
    ['a multiplication placing its comma', { op: 'mul', flags: 32 | 4 }, ['carry', 'commaLeft', 'commaRight']],
    ['a sign table', { op: 'table_sign' }, ['tbl_add', 'tbl_del', 'tbl_plus', 'tbl_minus', 'tbl_zero', 'tbl_undef', 'tbl_none']],
    ['a variation table', { op: 'table_variation' }, ['tbl_add', 'tbl_del', 'tbl_plus', 'tbl_minus', 'tbl_zero', 'tbl_undef', 'tbl_none', 'tbl_swap']],
  ])('%s', (_, o, want) => expect(ids(calc(o))).toEqual(want));

  it('presses carry while carries show and hints the comma', () => {
    const on = calcBarSpec(calc({ op: 'mul', flags: 1 | 4 }));
    expect(on.buttons[0]).toMatchObject({ send: { cmd: 'toggleCarry' }, pressed: true });
    expect(on.buttons.slice(1).map((b) => b.send)).toEqual([{ cmd: 'key', text: 'ArrowLeft' }, { cmd: 'key', text: 'ArrowRight' }]);
    expect(on.hint).toBe('commaHint');
    expect(calcBarSpec(calc({ op: 'table_sign' })).buttons[6]).toMatchObject({ glyph: '∅', send: { cmd: 'variant', id: 'tbl_none' } });
  });
});

describe('noticeKey', () => {
  it.each([
    ['not_arith', false, 'notice_not_arith'],
    ['not_arith', true, 'notice_not_arith_kid'],
    ['negative', true, 'notice_negative_kid'],
    ['div_zero', true, 'notice_div_zero_kid'],
    ['too_big', true, 'notice_too_big_kid'],
    ['all_done', true, 'notice_all_done_kid'],
    ['no_carry', true, 'notice_no_carry'],
    ['marks_min', false, 'notice_marks_min'],
    ['something_else', false, null],
    [null, true, null],
  ])('%s (kid %s) → %s', (code, kid, want) => expect(noticeKey(code, kid)).toBe(want));
});

describe('calcProgress', () => {
  it.each<[Partial<CalcState>, unknown]>([
    [{ cells: [cell([0, 1, 0]), cell([0, 1, 1])], current: 1 }, { at: 2, of: 2 }],
    [{ current: -1 }, null],
    [{ cells: [], current: 0 }, null],
  ])('%j', (o, want) => expect(calcProgress(calc(o))).toEqual(want));
});

describe('calcSlotShown', () => {
  it.each<[string, CalcState | null, number[], boolean]>([
    ['no calculation: every slot', null, [3, 1], true],
    ['a table: every slot', calc({ op: 'table_sign' }), [3, 1], true],
    ['under an input cell', calc({}), [0, 2, 1, 0], true],
    ['not under an input cell', calc({}), [0, 1, 1, 0], false],
    ['carries on: a slot deeper than the cells', calc({ flags: 1 }), [0, 0, 3, 0, 0], true],
    ['carries off: the same slot', calc({}), [0, 0, 3, 0, 0], false],
  ])('%s', (_, c, path, want) => expect(calcSlotShown(c, path)).toBe(want));
});

const boxed = (path: number[], x: number, y: number, w: number, h: number) => ({ path, kind: 'empty', x, y, w, h });
const stop = (path: number[], x: number) => ({ path, x, top: -800, bottom: 200 });

describe('cellBox', () => {
  const layout = {
    slots: [boxed([0, 1, 0, 0], 100, -700, 400, 900)],
    stops: [stop([0, 2, 0, 0], 1000), stop([0, 2, 0, 1], 1500), stop([0, 2, 0, 2], 2000), stop([0, 3, 0, 0], 5000)],
  } as unknown as MathLayout;
  it.each<[string, number[], unknown]>([
    ['an empty cell: its slot', [0, 1, 0], { x: 100, y: -700, w: 400, h: 900 }],
    ['a filled cell: its stops widened by half the pitch', [0, 2, 0], { x: 750, y: -800, w: 1500, h: 1000 }],
    ['a single stop: 0.6 of its height wide', [0, 3, 0], { x: 4700, y: -800, w: 600, h: 1000 }],
    ['nothing there', [0, 9, 0], null],
  ])('%s', (_, path, want) => expect(cellBox(layout, { path })).toEqual(want));
});

describe('calcHints', () => {
  const layout = { w: 300_000, ascent: 100_000, descent: 50_000, slots: [boxed([0, 1, 0, 0], 100_000, -60_000, 20_000, 40_000), boxed([0, 1, 1, 0], 164_000, -60_000, 20_000, 40_000)], stops: [] } as unknown as MathLayout;
  const c = calc({ cells: [cell([0, 1, 0]), cell([0, 1, 1])], current: 0, next: 1 });
  it('marks the current and the next cell and aligns the grid on the first cell', () => {
    const h = calcHints({ calc: c, layout })!;
    expect(h.current).toEqual({ x: 100_000, y: -60_000, w: 20_000, h: 40_000 });
    expect(h.next).toEqual({ x: 164_000, y: -60_000, w: 20_000, h: 40_000 });
    // The first cell's centre (110 000, −40 000) lies in the middle of a grid cell.
    const g = h.grid!;
    expect(g.pitch).toBe(CALC_CELL);
    expect((110_000 - g.x) % CALC_CELL).toBe(CALC_CELL / 2);
    expect((-40_000 - g.y) % CALC_CELL).toBe(CALC_CELL / 2);
    expect(g.x).toBeLessThanOrEqual(0);
    expect(g.x).toBeGreaterThan(-CALC_CELL);
    expect(g.y).toBeLessThanOrEqual(-100_000);
    expect(g.x + g.w).toBe(300_000);
    expect(g.y + g.h).toBe(50_000);
  });
  it.each<[string, Partial<CalcState>, string[]]>([
    ['no next when it equals the current', { next: 0 }, ['current', 'grid']],
    ['a table has no grid', { op: 'table_sign' }, ['current', 'next']],
  ])('%s', (_, o, keys) => expect(Object.keys(calcHints({ calc: { ...c, ...o }, layout })!).sort()).toEqual(keys));
  it('is null without a calculation', () => expect(calcHints({ calc: null, layout })).toBeNull());
});
