// Formulas inside a text box: the box waits in the engine while its
// formula is edited, and gets the formula back (or its old run) at the end.

import { describe, expect, it, vi } from 'vitest';
import type { BRun } from '../model/types';
import { flush, useBoardTestClock } from './fake-clock';
import { mathBoard, type MathRig } from './math-fixture';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';

useBoardTestClock();

const run = (text: string, o: Partial<BRun> = {}): BRun => ({ text, color: 'black', fontSize: 30, bold: false, italic: false, ...o });

/** The own box "ab" + formula "x" + "cd" at (100, 100), opened with the text tool. */
async function withBox(): Promise<MathRig> {
  const r = await mathBoard((b) =>
    b.seed('p1', { id: 'box', type: ObjectType.TEXT, groupId: '', zKey: 'box', props: { points: [100, 100], text: 'abxcd', color: 'black', fontSize: 30, runs: [run('ab'), run('x', { math: 'x' }), run('cd')] } }, 'u-an'),
  );
  r.b.engine.setTool('text');
  r.b.engine.tapText(105, 110);
  return r;
}

describe('a formula inside a text box', () => {
  const cases: { name: string; open: (r: MathRig) => boolean; edit: (r: MathRig) => void; runs: BRun[]; caret: number }[] = [
    {
      name: 'inserted at the caret: back in the box with the caret after it',
      open: (r) => r.b.engine.insertMathHere(2),
      edit: (r) => (r.b.engine.mathExec({ cmd: 'key', text: 'y' }), r.b.engine.finishMath()),
      runs: [run('ab'), run('y', { math: 'y' }), run('x', { math: 'x' }), run('cd')],
      caret: 3,
    },
    {
      name: 'replacing a selection',
      open: (r) => r.b.engine.insertMathHere(3, 5),
      edit: (r) => (r.b.engine.mathExec({ cmd: 'key', text: 'z' }), r.b.engine.finishMath()),
      runs: [run('ab'), run('x', { math: 'x' }), run('z', { math: 'z' })],
      caret: 4,
    },
    {
      name: 'the formula run edited, left by the left arrow at its start: the caret before it',
      open: (r) => r.b.engine.editMathRunAt(2, 'end'),
      edit: (r) => (r.b.engine.mathExec({ cmd: 'key', text: '2' }), r.b.engine.leaveInlineMath('before')),
      runs: [run('ab'), run('x2', { math: 'x2' }), run('cd')],
      caret: 2,
    },
    {
      name: 'the formula run edited and cancelled: the old run is back',
      open: (r) => r.b.engine.editMathRunAt(3, 'start'),
      edit: (r) => (r.b.engine.mathExec({ cmd: 'key', text: 'q' }), r.b.engine.cancelMath()),
      runs: [run('ab'), run('x', { math: 'x' }), run('cd')],
      caret: 3,
    },
    {
      name: 'a new formula cancelled: no run',
      open: (r) => r.b.engine.insertMathHere(0),
      edit: (r) => (r.b.engine.mathExec({ cmd: 'key', text: 'q' }), r.b.engine.cancelMath()),
      runs: [run('ab'), run('x', { math: 'x' }), run('cd')],
      caret: 0,
    },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const r = await withBox();
      const e = r.b.engine;
      expect(c.open(r)).toBe(true);
      expect(e.getState().textEdit).toBeNull();
      expect(e.getState().mathEdit).toMatchObject({ fresh: true, x: 100, below: 137.5, fontSize: 30 });
      expect(e.mathQuiet()).toBe(false);
      c.edit(r);
      const t = e.textEditing!;
      expect(e.getState()).toMatchObject({ mathEdit: null, textEdit: 'box' });
      expect(t.runs).toEqual(c.runs);
      expect(t.text).toBe(c.runs.map((x) => x.text).join(''));
      expect([t.caretAt, t.sel, t.hitAt]).toEqual([c.caret, null, null]);
      expect(r.sent()).toEqual([]);
    });
  }

  it('shows the box without the edited span, and ignores moves under a quarter unit', async () => {
    const r = await withBox();
    const e = r.b.engine;
    e.editMathRunAt(2, 'end');
    expect(e.inlineHost()).toMatchObject({ at: 2, runs: [run('abcd')] });
    const rev = e.getState().mathEdit!.rev;
    e.placeInlineMath(100.2, e.getState().mathEdit!.y + 0.1);
    expect(e.getState().mathEdit!.rev).toBe(rev);
    e.placeInlineMath(130, 110, 140);
    expect(e.getState().mathEdit).toMatchObject({ x: 130, y: 110, below: 140 });
  });

  it('keeps the box on other machines: its draft as opened, at the formula pace', async () => {
    const r = await withBox();
    const e = r.b.engine;
    e.insertMathHere(0);
    e.mathExec({ cmd: 'key', text: 'q' });
    await vi.advanceTimersByTimeAsync(1_000);
    const drafts = r.b.socket.frames('textDraft');
    expect(drafts.length).toBeGreaterThan(0);
    expect(drafts.every((d) => d.id === 'box' && !d.end)).toBe(true);
    expect(drafts.at(-1)!.props!.text).toBe('abxcd');
  });

  it('an editor that cannot open leaves the text box as it was', async () => {
    const r = await withBox();
    const e = r.b.engine;
    const before = structuredClone(e.textEditing!);
    r.math.failOpen = true;
    expect(e.insertMathHere(1)).toBe(false);
    expect(e.getState()).toMatchObject({ mathEdit: null, textEdit: 'box' });
    expect(e.textEditing).toEqual(before);
  });

  it('a restyle whose new session cannot open keeps the old one and the old size', async () => {
    const r = await withBox();
    const e = r.b.engine;
    e.finishText();
    e.tapMath(800, 600);
    const s = r.math.last;
    e.mathExec({ cmd: 'key', text: 'k' });
    r.math.failOpen = true;
    e.setFontSize(80);
    expect(e.getState().mathEdit!.fontSize).toBe(56);
    expect(s.closed).toBe(false);
    expect(e.mathExec({ cmd: 'key', text: 'l' })!.latex).toBe('kl');
    r.math.failOpen = false;
    e.setFontSize(80);
    expect(e.getState().mathEdit!.fontSize).toBe(80);
    expect(s.closed).toBe(true);
    expect(r.math.last.size).toBe(80_000);
    e.finishMath();
    await flush();
    expect(r.sent().at(-1)!.kind.case).toBe('addObject');
  });
});
