// Closing a formula on the engine over a fake sync: each commit outcome,
// cancel with its restore strip, undo hops while the formula is open,
// going on in text, and the short notices.

import { describe, expect, it, vi } from 'vitest';
import type { Op } from '../../generated/moravine/collab/v1/op_pb';
import { fromProtoProps } from '../model/convert';
import { bounds } from '../model/geometry';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { deepOverlap } from '../math/place';
import type { BoardEngine } from './engine';
import { flush, useBoardTestClock } from './fake-clock';
import { formula, mathBoard, type MathRig } from './math-fixture';

useBoardTestClock();

const seed = (b: MathRig['b']) => {
  b.seed('p1', formula('mine', 400, 400, 'x^2'), 'u-an');
  b.seed('p1', formula('theirs', 800, 400, 'y^2'), 'u-binh');
};

const kinds = (list: Op[]) => list.map((o) => o.kind.case);
function addedProps(o: Op) {
  if (o.kind.case !== 'addObject') throw new Error(`not an add: ${o.kind.case}`);
  return fromProtoProps(o.kind.value.object!.props);
}

describe('committing a formula', () => {
  const cases: {
    name: string;
    open: (e: BoardEngine) => unknown;
    edit: (r: MathRig) => void;
    ops: string[];
    check?: (o: Op, r: MathRig) => void;
    unsaved?: string;
  }[] = [
    {
      name: 'a new formula: one AddObject with a formula run',
      open: (e) => e.tapMath(300, 300),
      edit: (r) => r.b.engine.mathExec({ cmd: 'key', text: 'a' }),
      ops: ['addObject'],
      check: (o) => expect(addedProps(o)).toMatchObject({ points: [300, 272], runs: [{ math: 'a', text: 'a', fontSize: 56, italic: false }] }),
    },
    { name: 'a new formula of only holes: nothing', open: (e) => e.tapMath(300, 300), edit: (r) => r.b.engine.mathExec({ cmd: 'setLatex', latex: '\\square' }), ops: [] },
    { name: 'an edited formula emptied to holes: deleted', open: (e) => e.tapMath(405, 420), edit: (r) => r.b.engine.mathExec({ cmd: 'setLatex', latex: '\\square' }), ops: ['delete'] },
    { name: 'an edited formula left as it was: nothing', open: (e) => e.tapMath(405, 420), edit: () => {}, ops: [] },
    {
      name: 'an edited formula: one SetProps',
      open: (e) => e.tapMath(405, 420),
      edit: (r) => r.b.engine.mathExec({ cmd: 'key', text: 'y' }),
      ops: ['setProps'],
      check: (o) => expect(o.kind.case === 'setProps' && fromProtoProps(o.kind.value.props).runs?.[0]?.math).toBe('x^2y'),
    },
    {
      name: 'wider than the page: kept unsaved, nothing sent',
      open: (e) => e.tapMath(300, 300),
      edit: (r) => r.b.engine.mathExec({ cmd: 'setLatex', latex: 'a+'.repeat(40) }),
      ops: [],
      unsaved: 'toolarge',
    },
    {
      name: 'a session that died: committed as a formula from its last LaTeX',
      open: (e) => e.tapMath(300, 300),
      edit: (r) => {
        r.b.engine.mathExec({ cmd: 'key', text: 'a' });
        r.math.last.trapNext = true;
        r.b.engine.mathExec({ cmd: 'key', text: 'b' });
        expect(r.b.engine.getState().mathEdit!.lost).toBe(true);
      },
      ops: ['addObject'],
      check: (o) => expect(addedProps(o).runs).toMatchObject([{ math: 'a', text: 'a' }]),
    },
    {
      name: 'Enter in the editor commits',
      open: (e) => e.tapMath(300, 300),
      edit: (r) => {
        r.b.engine.mathExec({ cmd: 'key', text: 'z' });
        r.b.engine.mathExec({ cmd: 'key', text: 'Enter' });
        expect(r.b.engine.getState().mathEdit).toBeNull();
      },
      ops: ['addObject'],
    },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const r = await mathBoard(seed);
      const e = r.b.engine;
      c.open(e);
      c.edit(r);
      e.finishMath();
      await flush();
      const sent = r.sent();
      expect(kinds(sent)).toEqual(c.ops);
      expect(e.getState().mathEdit).toBeNull();
      expect(r.math.last.closed).toBe(true);
      if (c.check) c.check(sent[0]!, r);
      expect(e.getState().mathUnsaved.map((u) => u.reason)).toEqual(c.unsaved ? [c.unsaved] : []);
    });
  }

  it('a new formula grown over another object moves to the nearest free place; one touching only its margin stays', async () => {
    const r = await mathBoard(seed);
    const e = r.b.engine;
    const theirs = bounds({ type: ObjectType.TEXT, props: formula('t', 800, 400, 'y^2').props });
    e.tapMath(700, 440);
    e.mathExec({ cmd: 'setLatex', latex: 'abcdefgh' });
    e.finishMath();
    // Far enough below that only line spacing could touch.
    e.tapMath(300, 600);
    e.mathExec({ cmd: 'setLatex', latex: 'k' });
    e.finishMath();
    await flush();
    const [moved, kept] = r.sent().filter((o) => o.kind.case === 'addObject').map(addedProps);
    expect(moved!.points).not.toEqual([700, 412]);
    expect(deepOverlap(bounds({ type: ObjectType.TEXT, props: moved! }), theirs)).toBe(false);
    expect(kept!.points).toEqual([300, 572]);
  });

  it('a tool change commits the open formula', async () => {
    const r = await mathBoard(seed);
    r.b.engine.tapMath(300, 300);
    r.b.engine.mathExec({ cmd: 'key', text: 'q' });
    r.b.engine.setTool('text');
    expect(kinds(r.sent())).toEqual(['addObject']);
  });
});

describe('cancel and its restore strip', () => {
  it('an unchanged formula leaves no strip', async () => {
    const r = await mathBoard(seed);
    r.b.engine.tapMath(405, 420);
    r.b.engine.cancelMath();
    expect(r.b.engine.getState().mathCancelled).toBeNull();
  });

  it('a changed one shows the strip for 4 s; undo within that time reopens it with the cancelled content', async () => {
    const r = await mathBoard(seed);
    const e = r.b.engine;
    e.tapMath(300, 300);
    e.mathExec({ cmd: 'setLatex', latex: 'a+b' });
    e.cancelMath();
    expect(r.sent()).toEqual([]);
    expect(e.getState()).toMatchObject({ mathEdit: null, mathCancelled: { seq: 1 } });
    await vi.advanceTimersByTimeAsync(3_999);
    expect(e.undoOnce()).toBe(true);
    expect(e.getState().mathEdit).toMatchObject({ fresh: true, x: 300, y: 272 });
    expect(e.mathOutput()!.latex).toBe('a+b');
    expect(e.getState().mathCancelled).toBeNull();
  });

  it('after 4 s the strip goes and undo is the board’s again', async () => {
    const r = await mathBoard(seed);
    const e = r.b.engine;
    e.tapMath(300, 300);
    e.mathExec({ cmd: 'setLatex', latex: 'a+b' });
    e.cancelMath();
    await vi.advanceTimersByTimeAsync(4_000);
    expect(e.getState().mathCancelled).toBeNull();
    expect(e.restoreCancelledMath()).toBe(false);
  });
});

describe('undo while a formula is open', () => {
  it('steps the formula past the invisible commit of typed keys and never touches the board', async () => {
    const r = await mathBoard(seed);
    const e = r.b.engine;
    e.tapMath(300, 300);
    e.mathExec({ cmd: 'key', text: 'x' });
    e.finishMath();
    e.tapMath(300, 600);
    e.mathExec({ cmd: 'key', text: 'a' });
    e.mathExec({ cmd: 'key', text: 'b' });
    e.mathExec({ cmd: 'move', dir: 'left' });
    const sent = r.sent().length;
    expect(e.historyOf()).toEqual({ canUndo: true, canRedo: true });
    expect(e.undoOnce()).toBe(true);
    expect(e.mathOutput()!.latex).toBe('a');
    expect(e.redoOnce()).toBe(true);
    expect(e.mathOutput()!.latex).toBe('ab');
    expect(r.sent()).toHaveLength(sent);
    expect(r.b.engine.page('p1')!.objects.size).toBe(3);
    expect(r.b.engine.getState().canUndo).toBe(true);
  });

  it('stops after the last step when nothing moves any more', async () => {
    const r = await mathBoard(seed);
    r.b.engine.tapMath(300, 300);
    r.b.engine.mathExec({ cmd: 'key', text: 'a' });
    expect(r.b.engine.mathUndoStep('undo')!.latex).toBe('');
    const before = r.math.last.commands.length;
    expect(r.b.engine.mathUndoStep('undo')!.latex).toBe('');
    expect(r.math.last.commands.length - before).toBe(1);
  });
});

describe('after a formula', () => {
  it('going on in text opens a box below in the formula’s style', async () => {
    const r = await mathBoard(seed);
    const e = r.b.engine;
    e.setColor('red');
    e.tapMath(300, 300);
    e.mathExec({ cmd: 'key', text: 'a' });
    e.mathExec({ cmd: 'exitToText' });
    expect(kinds(r.sent())).toEqual(['addObject']);
    // Height max(56, ascent + descent) plus a quarter of the size below the anchor.
    expect(e.textEditing).toMatchObject({ fresh: true, x: 300, y: 272 + 56 + 14, color: 'red', fontSize: 56, italic: false });
  });

  it('the notice lasts 4 s; its undo takes back the board step', async () => {
    const r = await mathBoard(seed);
    const e = r.b.engine;
    e.tapMath(300, 300);
    e.mathExec({ cmd: 'key', text: 'a' });
    e.finishMath();
    e.noteMath('put');
    expect(e.getState().mathNotice).toEqual({ seq: 1, kind: 'put' });
    e.undoNotedMath();
    expect(e.getState().mathNotice).toBeNull();
    expect(kinds(r.sent())).toEqual(['addObject', 'delete']);
    e.noteMath('edited');
    await vi.advanceTimersByTimeAsync(4_000);
    expect(e.getState().mathNotice).toBeNull();
  });

  it('delete while editing removes the object, undoably', async () => {
    const r = await mathBoard(seed);
    const e = r.b.engine;
    e.tapMath(405, 420);
    e.deleteEditingMath();
    expect(e.page('p1')!.objects.has('mine')).toBe(false);
    e.undoOnce();
    // Brought back under a new id, as every undone delete.
    expect([...e.page('p1')!.objects.values()].map((o) => o.props.runs?.[0]?.math).sort()).toEqual(['x^2', 'y^2']);
    expect(kinds(r.sent())).toEqual(['delete', 'addObject']);
  });

  it('a refused command keeps the session and says why', async () => {
    const r = await mathBoard(seed);
    const e = r.b.engine;
    e.tapMath(300, 300);
    expect(e.pasteIntoMath('x'.repeat(1001), '')).toBe(false);
    expect(e.mathRejected()).toBe('too_long');
    expect(e.getState().mathEdit!.lost).toBe(false);
    expect(e.pasteIntoMath('  a\r\nb ', '')).toBe(true);
    expect(e.mathOutput()!.latex).toBe('a\nb');
    expect(e.mathRejected()).toBeNull();
  });
});
