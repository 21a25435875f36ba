// Formulas the server refused or that could not be sent: kept on the board
// as unsaved with their reason, offered again after a reload, and sent by
// themselves when write access comes back.

import { describe, expect, it, vi } from 'vitest';
import { RejectReason, type Op } from '../../generated/moravine/collab/v1/op_pb';
import { fromProtoProps } from '../model/convert';
import { ops } from '../model/ops';
import { u64 } from '../model/units';
import { memoryStore } from '../math/fake-math';
import { flush, useBoardTestClock } from './fake-clock';
import { formula, mathBoard, type MathRig } from './math-fixture';

useBoardTestClock();

async function committed(r: MathRig, latex = 'a+b'): Promise<Op> {
  r.b.engine.tapMath(300, 300);
  r.b.engine.mathExec({ cmd: 'setLatex', latex });
  r.b.engine.finishMath();
  await flush();
  return r.sent().at(-1)!;
}

const refuse = (r: MathRig, op: Op, reason: RejectReason) => r.b.socket.push({ case: 'reject', value: { opId: op.opId, reason, n: 1 } });

describe('a refused formula stays as unsaved', () => {
  const cases: { reason: RejectReason; kept: string | null; notices: string[] }[] = [
    { reason: RejectReason.MATH_INVALID, kept: 'invalid', notices: [] },
    { reason: RejectReason.PAGE_CHANGED, kept: 'page', notices: [] },
    { reason: RejectReason.OP_TOO_LARGE, kept: 'toolarge', notices: [] },
    { reason: RejectReason.NO_PERMISSION, kept: 'noperm', notices: [] },
    { reason: RejectReason.BOARD_CLOSED, kept: 'closed', notices: ['bClosed'] },
    { reason: RejectReason.STALE, kept: null, notices: [] },
  ];
  for (const c of cases) {
    it(`${RejectReason[c.reason]} → ${c.kept ?? 'only undone'}`, async () => {
      const r = await mathBoard();
      const op = await committed(r);
      refuse(r, op, c.reason);
      await flush();
      const e = r.b.engine;
      expect(e.page('p1')!.objects.size).toBe(0);
      expect(e.getState().mathUnsaved).toEqual(
        c.kept ? [{ id: 'm1', pageId: 'p1', reason: c.kept, x: 300, y: 272, color: 'black', fontSize: 56, bold: false, latex: 'a+b', text: 'a+b' }] : [],
      );
      // Past any grouping of refusal notices.
      await vi.advanceTimersByTimeAsync(5_000);
      expect(r.b.notices.map((n) => n.key)).toEqual(c.notices);
    });
  }

  it('"again" after a page change opens it as a new formula on the page now viewed', async () => {
    const r = await mathBoard();
    const op = await committed(r);
    refuse(r, op, RejectReason.PAGE_CHANGED);
    await flush();
    const e = r.b.engine;
    e.mathUnsavedAct('m1', 'again');
    expect(e.getState().mathUnsaved).toEqual([]);
    expect(e.getState().mathEdit).toMatchObject({ pageId: 'p1', fresh: true, x: 300, y: 272 });
    expect(e.getState().mathEdit!.id).not.toBe('m1');
    expect(e.mathOutput()!.latex).toBe('a+b');
  });

  it('"drop" only forgets it', async () => {
    const r = await mathBoard();
    refuse(r, await committed(r), RejectReason.MATH_INVALID);
    await flush();
    r.b.engine.mathUnsavedAct('m1', 'drop');
    expect([r.b.engine.getState().mathUnsaved, r.b.engine.getState().mathEdit]).toEqual([[], null]);
  });

  it('survives a reload: the next engine of the board offers it again', async () => {
    const store = memoryStore();
    const r = await mathBoard(() => {}, { store });
    refuse(r, await committed(r), RejectReason.MATH_INVALID);
    await flush();
    r.b.engine.dispose();
    const again = await mathBoard(() => {}, { store });
    expect(again.b.engine.getState().mathUnsaved.map((u) => [u.id, u.reason, u.latex])).toEqual([['m1', 'invalid', 'a+b']]);
    again.b.engine.mathUnsavedAct('m1', 'fix');
    expect(again.b.engine.mathOutput()!.latex).toBe('a+b');
    expect(store.list).toEqual([]);
  });

  it('a commit of the same formula removes its entry', async () => {
    const r = await mathBoard();
    refuse(r, await committed(r), RejectReason.MATH_INVALID);
    await flush();
    r.b.engine.mathUnsavedAct('m1', 'fix');
    r.b.engine.mathExec({ cmd: 'setLatex', latex: 'a+c' });
    r.b.engine.finishMath();
    expect(r.b.engine.getState().mathUnsaved).toEqual([]);
  });
});

describe('losing and regaining write access while writing', () => {
  const revoke = (r: MathRig, version: number) => r.b.socket.push({ case: 'permChanged', value: { perm: { writers: [], version: u64(version), actorUid: 'u-gv' }, canWrite: false } });
  const grant = (r: MathRig, version: number) => r.b.socket.push({ case: 'permChanged', value: { perm: { writers: ['u-an'], version: u64(version), actorUid: 'u-gv' }, canWrite: true } });

  it('keeps the formula as unsaved without a toast, and sends it by itself once writing is back', async () => {
    const r = await mathBoard();
    const e = r.b.engine;
    e.tapMath(300, 300);
    e.mathExec({ cmd: 'setLatex', latex: 'k^2' });
    revoke(r, 2);
    await flush();
    expect(e.getState()).toMatchObject({ mathEdit: null, canWrite: false });
    expect(e.getState().mathUnsaved.map((u) => [u.reason, u.latex])).toEqual([['noperm', 'k^2']]);
    expect(r.b.notices.map((n) => n.key)).toEqual([]);
    expect(r.sent()).toEqual([]);
    grant(r, 3);
    await flush();
    const add = r.sent().at(-1)!;
    expect(add.kind.case).toBe('addObject');
    expect(add.kind.case === 'addObject' && fromProtoProps(add.kind.value.object!.props)).toMatchObject({ points: [300, 272], runs: [{ math: 'k^2' }] });
    expect(e.getState().mathUnsaved).toEqual([]);
  });

  it('moves it when someone wrote at its place meanwhile', async () => {
    const r = await mathBoard();
    const e = r.b.engine;
    e.tapMath(300, 300);
    e.mathExec({ cmd: 'setLatex', latex: 'k^2' });
    revoke(r, 2);
    await flush();
    r.b.play(ops.addObject('p1', formula('theirs', 290, 270, 'zzzz')), 'u-binh');
    grant(r, 3);
    await flush();
    const add = r.sent().at(-1)!;
    expect(add.kind.case === 'addObject' && fromProtoProps(add.kind.value.object!.props).points).not.toEqual([300, 272]);
  });

  it('an empty formula is not kept', async () => {
    const r = await mathBoard();
    r.b.engine.tapMath(300, 300);
    revoke(r, 2);
    await flush();
    expect(r.b.engine.getState()).toMatchObject({ mathEdit: null, mathUnsaved: [] });
  });
});
