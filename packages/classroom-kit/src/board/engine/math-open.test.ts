// Opening a formula on the engine over a fake sync: every way in, the
// module not ready yet, and the editor closing when the page is left.

import { describe, expect, it, vi } from 'vitest';
import { ops } from '../model/ops';
import { SubjectFamily } from '../../generated/moravine/collab/v1/op_pb';
import type { BoardEngine } from './engine';
import { flush, useBoardTestClock } from './fake-clock';
import { FakeMath } from '../math/fake-math';
import { formula, mathBoard, textBox } from './math-fixture';

useBoardTestClock();

function seedPage(b: Parameters<Parameters<typeof mathBoard>[0] & object>[0]) {
  b.seed('p1', formula('mine', 400, 400, 'x^2'), 'u-an');
  b.seed('p1', formula('theirs', 800, 400, 'y^2'), 'u-binh');
  b.seed('p1', textBox('box', 400, 700, 'ghi chú'), 'u-an');
}

describe('the ways of opening a formula', () => {
  const cases: {
    name: string;
    act: (e: BoardEngine) => unknown | Promise<unknown>;
    answer: unknown;
    want: { id?: string; fresh: boolean; x?: number; y?: number; direct?: boolean };
    reselect?: boolean;
  }[] = [
    { name: 'formula tool on empty space: new, centred on the tap', act: (e) => e.tapMath(300, 300), answer: 'new', want: { fresh: true, x: 300, y: 272 } },
    { name: 'formula tool on a classmate’s formula: new at the tap', act: (e) => e.tapMath(805, 420), answer: 'new', want: { fresh: true, x: 805, y: 392 } },
    { name: 'formula tool on the own formula: that one', act: (e) => e.tapMath(405, 420), answer: 'edit', want: { id: 'mine', fresh: false, x: 400, y: 400 } },
    { name: 'text tool on the own formula: that one', act: (e) => (e.setTool('text'), e.tapText(405, 420)), answer: 'edit', want: { id: 'mine', fresh: false } },
    { name: 'double click with the select tool: directly on the board', act: (e) => (e.setTool('select'), e.editMathAt(405, 420)), answer: true, want: { id: 'mine', fresh: false, direct: true }, reselect: true },
    {
      name: 'second press within 350 ms with the select tool: directly on the board',
      act: async (e) => {
        e.setTool('select');
        expect(e.pressSelect(405, 420, { tol: 4 })).not.toBe('tap');
        e.releaseSelect();
        await vi.advanceTimersByTimeAsync(300);
        return e.pressSelect(405, 420, { tol: 4 });
      },
      answer: 'tap',
      want: { id: 'mine', fresh: false, direct: true },
      reselect: true,
    },
    {
      name: 'the selection bar’s edit',
      act: (e) => {
        e.setTool('select');
        e.selectAll();
        e.clearSelection();
        (e as unknown as { sel: { gesture: { select(ids: string[]): void } } }).sel.gesture.select(['mine']);
        return e.editSelectedMath();
      },
      answer: true,
      want: { id: 'mine', fresh: false },
      reselect: true,
    },
    // 6s × 2.5s of 56 = 336 × 140: the centre (632, 380) and one ring step up or down cover the classmate's
    // formula; two steps down (2 × 78) come before one step sideways (176).
    { name: 'the formula button: a new one in free space', act: (e) => e.pickTool('math'), answer: true, want: { fresh: true, x: 632, y: 536 } },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const { b, math } = await mathBoard(seedPage);
      const e = b.engine;
      expect(await c.act(e)).toBe(c.answer);
      const m = e.getState().mathEdit!;
      expect(m).toMatchObject({ pageId: 'p1', lost: false, rev: 0, ...c.want });
      if (c.want.id === undefined) expect(m.id).toMatch(/^m\d+$/);
      expect(e.getState().selection).toEqual([]);
      expect(math.last.size).toBe(56_000);
      if (c.reselect) {
        e.finishMath();
        expect(e.getState().selection).toEqual(['mine']);
      }
    });
  }

  it('the formula tool picked before the module is in asks for it and waits', async () => {
    const math = new FakeMath();
    math.isReady = false;
    const { b } = await mathBoard(seedPage, { math });
    const e = b.engine;
    expect([e.pickTool('math'), math.requested, e.getState().tool === 'math', e.getState().mathEdit]).toEqual([false, 1, false, null]);
    math.becomeReady();
    expect([e.pickTool('math'), e.getState().tool, e.getState().mathEdit?.fresh]).toEqual([true, 'math', true]);
  });

  it('a tap on the own formula puts the caret at the tap', async () => {
    const { b, math } = await mathBoard(seedPage);
    b.engine.tapMath(410, 420);
    expect(math.last.commands[0]).toMatchObject({ cmd: 'hitTest', x: 10_000, extend: false });
  });

  it('a slow second press only selects', async () => {
    const { b } = await mathBoard(seedPage);
    b.engine.setTool('select');
    expect(b.engine.pressSelect(405, 420, { tol: 4 })).toBe('drag');
    b.engine.releaseSelect();
    await vi.advanceTimersByTimeAsync(351);
    expect(b.engine.pressSelect(405, 420, { tol: 4 })).toBe('drag');
    expect(b.engine.getState().mathEdit).toBeNull();
  });

  it('formula tool on an own text box opens the box and asks it for a formula', async () => {
    const { b } = await mathBoard(seedPage);
    expect(b.engine.tapMath(405, 710)).toBe('edit');
    expect(b.engine.getState().mathEdit).toBeNull();
    expect(b.engine.textEditing).toMatchObject({ id: 'box', mathAsk: 1 });
  });

  it('the module not ready: nothing opens, the module is asked for, and it arrives', async () => {
    const math = new FakeMath();
    math.isReady = false;
    const { b } = await mathBoard(seedPage, { math });
    expect(b.engine.tapMath(300, 300)).toBe('none');
    expect(b.engine.insertMathHere()).toBe(false);
    expect(math.requested).toBe(2);
    expect(b.engine.getState().mathOn).toBe(false);
    math.becomeReady();
    expect(b.engine.getState()).toMatchObject({ mathOn: true, mathFailed: false });
  });

  it('the module failing for good paints formulas as text: a repaint and the flag', async () => {
    const math = new FakeMath();
    math.isReady = false;
    const { b } = await mathBoard(seedPage, { math });
    const draws = b.draws.length;
    math.failForGood();
    expect(b.engine.getState()).toMatchObject({ mathOn: false, mathFailed: true });
    expect(b.draws.slice(draws)).toContain('static');
  });

  it('the text tool on a formula while the module loads only asks for it', async () => {
    const math = new FakeMath();
    math.isReady = false;
    const { b } = await mathBoard(seedPage, { math });
    b.engine.setTool('text');
    expect(b.engine.tapText(405, 420)).toBe('none');
    expect([b.engine.textEditing, b.engine.getState().mathEdit, math.requested]).toEqual([null, null, 1]);
  });

  it('without write access nothing opens', async () => {
    const { b } = await mathBoard(seedPage, { canWrite: false });
    expect([b.engine.tapMath(300, 300), b.engine.insertMathHere(), b.engine.placeMath({ w: 10, h: 10 })]).toEqual(['none', false, null]);
  });
});

describe('leaving the page closes the editor without a commit', () => {
  const cases: { name: string; leave: (b: Awaited<ReturnType<typeof mathBoard>>['b']) => void }[] = [
    { name: 'following the teacher to another page', leave: (b) => b.play(ops.setCurrentPage('p2'), 'u-gv') },
    { name: 'the viewed page deleted', leave: (b) => b.play(ops.deletePage('p1'), 'u-gv') },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const { b, math, sent } = await mathBoard(seedPage);
      b.engine.tapMath(300, 300);
      b.engine.mathExec({ cmd: 'key', text: 'a' });
      const before = sent().length;
      c.leave(b);
      await flush();
      expect(b.engine.getState().mathEdit).toBeNull();
      expect(math.last.closed).toBe(true);
      expect(sent().slice(before).filter((o) => o.kind.case === 'addObject')).toEqual([]);
    });
  }
});

describe('the typing context of the formulas opened', () => {
  it('grade and family of the class, the level when the grade is unknown, and the session’s family when the teacher chose one', async () => {
    const { b, math } = await mathBoard(seedPage);
    const e = b.engine;
    e.setMathLevel('G1_2');
    e.tapMath(300, 300);
    expect(math.last.ctx).toMatchObject({ grade: 2, family: 'MATH', language: 'vi' });
    e.finishMath();
    e.setMathContext({ grade: 8, family: 'CHEMISTRY', label: 'Hoá học', lang: 'en' });
    b.play(ops.setBoardOptions({ mathFamily: SubjectFamily.PHYSICS }), 'u-gv');
    await flush();
    e.tapMath(300, 300);
    expect(math.last.ctx).toEqual({ grade: 8, family: 'PHYSICS', label: 'Hoá học', language: 'en' });
    expect([e.mathFamily(), e.classMathFamily(), e.mathGrade()]).toEqual(['PHYSICS', 'CHEMISTRY', 8]);
  });
});
