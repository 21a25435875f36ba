// The formula box's host over a real engine with a scripted formula module:
// what it reports of the open formula, and that a host made for one formula
// cannot touch the next one.

import { describe, expect, it } from 'vitest';
import type { BoardEngine } from './engine';
import { flush, useBoardTestClock } from './fake-clock';
import { formula, mathBoard } from './math-fixture';
import { mathBoxHost } from './math-box-host';

useBoardTestClock();

const seed = (b: Parameters<NonNullable<Parameters<typeof mathBoard>[0]>>[0]) => b.seed('p1', formula('mine', 400, 400, 'x^2'), 'u-an');

describe('the formula box host', () => {
  const opened: { name: string; open: (e: BoardEngine) => unknown; state: object }[] = [
    { name: 'a new formula', open: (e) => e.tapMath(300, 300), state: { isNew: true, inText: false, canDelete: false, unsaved: false } },
    { name: 'an own formula on the board', open: (e) => e.tapMath(405, 420), state: { id: 'mine', isNew: false, inText: false, canDelete: true, unsaved: false } },
  ];
  it.each(opened)('reports $name, and nothing once it closed', async ({ open, state }) => {
    const r = await mathBoard(seed);
    const e = r.b.engine;
    open(e);
    const host = mathBoxHost(e);
    expect(host.getState()).toMatchObject({ id: e.getState().mathEdit!.id, ...state });
    host.cancelMath();
    await flush();
    expect(e.getState().mathEdit).toBeNull();
    expect(host.getState().id).toBeNull();
  });

  it('commits its own formula and steps back through its edits', async () => {
    const r = await mathBoard(seed);
    const e = r.b.engine;
    e.tapMath(300, 300);
    const host = mathBoxHost(e);
    host.mathExec({ cmd: 'setLatex', latex: 'a' });
    host.mathExec({ cmd: 'setLatex', latex: 'ab' });
    host.mathUndoStep(-1);
    expect(e.mathOutput()!.latex).toBe('a');
    host.mathUndoStep(1);
    expect(e.mathOutput()!.latex).toBe('ab');
    host.finishMath();
    await flush();
    expect(e.getState().mathEdit).toBeNull();
    expect(r.sent().map((o) => o.kind.case)).toEqual(['addObject']);
  });

  it('leaves the next formula alone once its own closed', async () => {
    const r = await mathBoard(seed);
    const e = r.b.engine;
    e.tapMath(300, 300);
    const stale = mathBoxHost(e);
    stale.cancelMath();
    e.tapMath(405, 420);
    const next = e.getState().mathEdit!;
    expect(stale.mathExec({ cmd: 'setLatex', latex: 'y' })).toBeNull();
    stale.cancelMath();
    stale.finishMath();
    stale.deleteEditingMath();
    expect(e.getState().mathEdit).toBe(next);
    expect(e.mathOutput()!.latex).toBe('x^2');
  });
});
