// A formula being written and the page around it, on the engine: kept
// inside the page, moved off others after turning into a calculation, the
// bar's side, what the static layer leaves to the editor, and pasting.

import { describe, expect, it } from 'vitest';
import { useBoardTestClock } from './fake-clock';
import { formula, mathBoard, textBox } from './math-fixture';

useBoardTestClock();

const seed = (b: Awaited<ReturnType<typeof mathBoard>>['b']) => {
  b.seed('p1', formula('mine', 400, 400, 'x^2'), 'u-an');
  b.seed('p1', formula('theirs', 800, 400, 'y^2'), 'u-binh');
};

describe('the formula and its page', () => {
  it('a growing formula past the right edge is pulled back 20 units inside', async () => {
    const { b } = await mathBoard(seed);
    const e = b.engine;
    e.tapMath(1500, 300);
    e.keepMathInPage(200, 60);
    expect(e.getState().mathEdit).toMatchObject({ x: 1380, y: 272 });
    e.keepMathInPage(1700, 60);
    expect(e.getState().mathEdit).toMatchObject({ x: 1380 });
  });

  it('a new formula turned into columns over another object moves to a free place', async () => {
    const { b } = await mathBoard(seed);
    const e = b.engine;
    e.tapMath(790, 420);
    e.mathExec({ cmd: 'setLatex', latex: '12+34' });
    const at = { ...e.getState().mathEdit! };
    e.mathExec({ cmd: 'toColumn' });
    expect(e.getState().mathEdit).not.toMatchObject({ x: at.x, y: at.y });
  });

  it('the bar’s side: a band over another object is taken, one in free space is not', async () => {
    const { b } = await mathBoard(seed);
    const e = b.engine;
    e.tapMath(300, 300);
    expect(e.mathAreaTaken({ x: 790, y: 400, w: 40, h: 20 })).toBe(true);
    expect(e.mathAreaTaken({ x: 100, y: 700, w: 40, h: 20 })).toBe(false);
  });

  it('in the box the board keeps the old formula; directly or as a calculation the editor draws it', async () => {
    const { b } = await mathBoard(seed);
    const e = b.engine;
    e.tapMath(405, 420);
    expect([e.mathQuiet(), e.staticSkip().has('mine')]).toEqual([true, false]);
    e.finishMath();
    e.editMathAt(405, 420);
    expect([e.mathQuiet(), e.staticSkip().has('mine')]).toEqual([false, true]);
    e.mathOpenBox();
    expect([e.getState().mathEdit!.direct, e.mathQuiet(), e.staticSkip().has('mine')]).toEqual([false, true, false]);
    e.mathExec({ cmd: 'toColumn' });
    expect([e.mathQuiet(), e.staticSkip().has('mine')]).toEqual([false, true]);
  });
});

describe('pasting into a text box', () => {
  it('formula parts become formula runs in the box’s style, text parts text runs', async () => {
    const { b } = await mathBoard(seed);
    const e = b.engine;
    e.setTool('text');
    e.tapText(200, 700);
    expect(e.classifyPaste('khi $x^2$ lớn', '')).toEqual([
      { text: 'khi ', color: 'black', fontSize: 30, bold: false, italic: false },
      { text: 'x^2', math: 'x^2', color: 'black', fontSize: 30, bold: false, italic: false },
      { text: ' lớn', color: 'black', fontSize: 30, bold: false, italic: false },
    ]);
    expect(e.classifyPaste('chỉ chữ', '')).toBeNull();
  });

  it('with the module not ready a paste that looks like a formula asks for it', async () => {
    const { b, math } = await mathBoard(seed);
    const e = b.engine;
    e.setTool('text');
    e.tapText(200, 700);
    math.isReady = false;
    expect([e.classifyPaste('$x$', ''), e.classifyPaste('plain', '')]).toEqual([null, null]);
    expect(math.requested).toBe(1);
  });
});

describe('pasting onto the board', () => {
  const pasted = (b: Awaited<ReturnType<typeof mathBoard>>['b']) => [...b.engine.page('p1')!.objects.values()].find((o) => o.id !== 'mine' && o.id !== 'theirs' && o.id !== 'middle');
  const T = { color: 'black', bold: false, italic: false };
  it.each<{ name: string; text: string; tool?: 'math' | 'select'; ready?: boolean; props: object; plain?: boolean; asked: boolean[]; requested?: number }>([
    {
      name: 'text with a formula: formula and text runs at the text size',
      text: 'khi $x^2$ lớn',
      props: { text: 'khi x^2 lớn', runs: [{ text: 'khi ', fontSize: 30, ...T }, { text: 'x^2', math: 'x^2', fontSize: 30, ...T }, { text: ' lớn', fontSize: 30, ...T }] },
      asked: [false],
    },
    { name: 'one formula: at the formula size', text: '$\\frac{1}{2}$', props: { fontSize: 56, runs: [{ text: '\\frac{1}{2}', math: '\\frac{1}{2}', fontSize: 56, ...T }] }, asked: [false] },
    { name: 'with the formula tool held: read as formula input', text: '$a$ và $b$', tool: 'math', props: { text: 'a và b' }, asked: [true] },
    { name: 'plain text stays plain', text: 'chỉ chữ', props: { text: 'chỉ chữ', fontSize: 30 }, plain: true, asked: [false] },
    { name: 'the module not there: plain text, and the module asked for', text: '$x$', ready: false, props: { text: '$x$' }, plain: true, asked: [], requested: 1 },
  ])('$name', async (c) => {
    const { b, math } = await mathBoard(seed);
    const e = b.engine;
    e.setTool(c.tool ?? 'select');
    e.finishMath();
    math.isReady = c.ready ?? true;
    e.pasteText(c.text, '');
    expect(pasted(b)?.props).toMatchObject(c.props);
    expect(pasted(b)?.props.runs === undefined).toBe(!!c.plain);
    expect(math.classified).toEqual(c.asked);
    expect(math.requested).toBe(c.requested ?? 0);
  });

  it('goes to a free place near the middle of the view, off what is there', async () => {
    const { b } = await mathBoard((x) => {
      seed(x);
      x.seed('p1', textBox('middle', 700, 420, 'ở giữa bảng'), 'u-binh');
    });
    const e = b.engine;
    e.setTool('select');
    e.pasteText('$x+1$', '');
    const o = pasted(b)!;
    const taken = e.takenRects('p1', o.id);
    const [x, y] = o.props.points;
    const box = { x: x! - 16, y: y! - 16, w: 5 * 56 * 0.6 + 32, h: 56 * 1.25 + 32 };
    expect(taken.some((r) => r.x < box.x + box.w && box.x < r.x + r.w && r.y < box.y + box.h && box.y < r.y + r.h)).toBe(false);
  });
});
