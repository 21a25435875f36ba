import { describe, expect, it, vi } from 'vitest';
import { ObjectType, RejectReason } from '../../generated/moravine/collab/v1/op_pb';
import { ops } from '../model/ops';
import type { Perm } from '../model/types';
import { fakeClockTimers } from '../sync/fake-socket';
import { FakeBoard, stroke } from './fake-board';
import { flush, useBoardTestClock } from './fake-clock';
import { pageLostKey, Refusals, type RefusalsHost } from './refusals';
import type { BoardKind, EngineState } from './types';

useBoardTestClock();

const strokeOp = (id: string, group = '') => {
  const op = ops.addObject('p1', { id, type: ObjectType.STROKE, groupId: group, zKey: id, props: { points: [0, 0] } });
  op.opId = `op-${id}`;
  return op;
};
const perm = (p: Partial<Perm> = {}): Perm => ({ writers: [], auto: false, stage: '', version: 1, ...p });

/** Refusals over a host whose state, pending count and stroke in progress the test sets. */
function rig(o: { kind?: BoardKind; teacher?: boolean; canWrite?: boolean; pending?: number; stroke?: string | null; lead?: string; labels?: Record<string, string> } = {}) {
  const notices: [string, Record<string, string | number>][] = [];
  let state = { kind: o.kind ?? 'board', leads: !!o.teacher, canWrite: o.canWrite ?? true, closed: false, perm: perm(), tool: 'pen', mathEdit: null } as unknown as EngineState;
  let actor: { uid: string; at: number } | null = null;
  const r = {
    pending: o.pending ?? 0,
    stroke: o.stroke ?? null,
    notices,
    setActor: (uid: string) => (actor = { uid, at: Date.now() }),
    setCanWrite: (canWrite: boolean) => (state = { ...state, canWrite }),
  };
  const host: RefusalsHost = {
    kind: o.kind ?? 'board',
    viewer: { id: 'u-an', isTeacher: !!o.teacher },
    timers: fakeClockTimers,
    now: () => Date.now(),
    state: () => state,
    set: (p) => (state = { ...state, ...p }),
    notice: (key, vars = {}) => notices.push([key, vars]),
    staffLabel: (uid) => o.labels?.[uid] ?? '',
    nameOf: (uid) => uid,
    leadLabel: () => o.lead ?? '',
    permActor: () => actor,
    pending: () => r.pending,
    clearsOf: () => [],
    lastDropAt: () => null,
    stopWriting: () => {
      const stroke = r.stroke;
      r.stroke = null;
      return { stroke, formulaKept: false };
    },
    cancelDrags: vi.fn(),
    dropOwnLaser: vi.fn(),
    pageLimit: () => 50,
  };
  return { ...r, r, refusals: new Refusals(host), host };
}

describe('loss groups', () => {
  it('three strokes refused NO_PERMISSION within a second give one notice, 1.5 s after the last', async () => {
    const { refusals, notices } = rig({ lead: 'Cô Lan' });
    for (const id of ['a', 'b', 'c']) {
      refusals.rejected(RejectReason.NO_PERMISSION, strokeOp(id));
      await vi.advanceTimersByTimeAsync(400);
    }
    await vi.advanceTimersByTimeAsync(1099);
    expect(notices).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(notices).toEqual([['bRevokedLostBy', { count: 3, name: 'Cô Lan' }]]);
  });

  it('pieces of one stroke count once; a refused Delete alone loses no stroke', async () => {
    const a = rig();
    a.refusals.rejected(RejectReason.UNKNOWN_PAGE, strokeOp('x1', 'g'));
    a.refusals.rejected(RejectReason.UNKNOWN_PAGE, strokeOp('x2', 'g'));
    const b = rig();
    b.refusals.rejected(RejectReason.UNKNOWN_PAGE, ops.delete('p1', 'x'));
    await vi.advanceTimersByTimeAsync(1500);
    expect(a.notices).toEqual([['bPageGone', { count: 1, name: '' }]]);
    expect(b.notices).toEqual([]);
  });

  it.each([
    ['revocation with nothing pending and no stroke: "bRevoked" at once', 0, null, [['bRevoked', { name: '' }]], []],
    ['a stroke in progress and ops pending: the notice comes with the rejects, counting the dropped stroke', 2, 's-live', [], [['bRevokedLost', { count: 2, name: '' }]]],
    ['a stroke in progress, nothing pending: "bRevokedLost" for one stroke at once', 0, 's-live', [['bRevokedLost', { count: 1, name: '' }]], []],
  ])('%s', async (_, pending, stroke, atOnce, later) => {
    const t = rig({ pending, stroke });
    t.refusals.permChanged(perm(), false);
    expect(t.notices).toEqual(atOnce);
    if (pending) t.refusals.rejected(RejectReason.NO_PERMISSION, strokeOp('queued'));
    await vi.advanceTimersByTimeAsync(1500);
    expect(t.notices.slice(atOnce.length)).toEqual(later);
  });

  it('late NO_PERMISSION rejects within 5 s of the revocation notice say nothing more', async () => {
    const t = rig();
    t.refusals.permChanged(perm(), false);
    await vi.advanceTimersByTimeAsync(1000);
    t.refusals.rejected(RejectReason.NO_PERMISSION, strokeOp('late'));
    await vi.advanceTimersByTimeAsync(1500);
    expect(t.notices.map((n) => n[0])).toEqual(['bRevoked']);
  });

  it.each([
    ['a clear that came while online', [{ seq: 5, online: true }], 3, null, 'bPageLostOnline'],
    ['a clear that a reconnection brought', [{ seq: 5, online: false }], 3, null, 'bPageLost'],
    ['only clears older than the stroke', [{ seq: 2, online: false }], 3, null, 'bPageLostOnline'],
    ['no clear known, the channel back 30 s ago', [], 3, -30000, 'bPageLost'],
    ['no clear known, no recent drop', [], 3, -90000, 'bPageLostOnline'],
  ])('PAGE_CHANGED wording: %s', (_, clears, base, drop, key) => {
    expect(pageLostKey(clears, base, drop === null ? null : 100000 + drop, 100000)).toBe(key);
  });

  it.each([
    [RejectReason.OBJECT_DELETED, ops.delete('p1', 'x'), [['bObjDeleted', {}]]],
    [RejectReason.UNDO_EXPIRED, ops.restore('p1', 3), [['bClearUndoExpired', {}]]],
    [RejectReason.PAGE_LIMIT, ops.deletePage('p2'), [['bOnePage', {}]]],
    [RejectReason.PAGE_LIMIT, ops.addPage('p9', 9), [['bPageLimit', { limit: 50 }]]],
    [RejectReason.BOARD_CLOSED, strokeOp('z'), [['bClosed', {}]]],
    [RejectReason.STALE, strokeOp('z'), []],
    [RejectReason.WRONG_PAGE, strokeOp('z'), []],
  ])('reason %s gives its notice at once', async (reason, op, want) => {
    const t = rig();
    t.refusals.rejected(reason, op);
    await vi.advanceTimersByTimeAsync(1500);
    expect(t.notices).toEqual(want);
  });

  it('GROUP_ENDED leaves the group board read-only for good, without a notice', () => {
    const t = rig({ kind: 'group' });
    t.refusals.rejected(RejectReason.GROUP_ENDED, strokeOp('g'));
    expect(t.host.state()).toMatchObject({ canWrite: false, closed: true });
    expect(t.notices).toEqual([]);
  });

  it('a group member\u2019s refused edit of another\u2019s stroke: "groupsNotMine"', () => {
    const t = rig({ kind: 'group' });
    t.refusals.rejected(RejectReason.NO_PERMISSION, ops.delete('p1', 'x'));
    expect(t.notices).toEqual([['groupsNotMine', {}]]);
  });
});

describe('permission changes for a student on the shared board', () => {
  it('the SetPermission op and the permission message that follows it are one change: one notice', () => {
    const t = rig({ lead: 'Cô Lan' });
    t.refusals.permChanged(perm({ version: 2 }), false);
    t.refusals.permChanged(perm({ version: 2 }), false);
    expect(t.notices).toEqual([['bRevokedBy', { name: 'Cô Lan' }]]);
  });

  it.each([
    ['granted by a named teacher', perm({ writers: ['u-an'] }), true, false, 'u-gv', [['bGrantedBy', { name: 'Thầy Minh' }]]],
    ['granted with nobody known', perm({ writers: ['u-an'] }), true, false, null, [['bGranted', { name: '' }]]],
    ['invited to the board', perm({ stage: 'u-an' }), true, false, 'u-gv', [['bStageOnBy', { name: 'Thầy Minh' }]]],
    ['unchanged', perm(), true, true, 'u-gv', []],
  ])('%s', (_, p, flag, before, actor, want) => {
    const t = rig({ canWrite: before, labels: { 'u-gv': 'Thầy Minh' } });
    if (actor) t.setActor(actor);
    t.refusals.permChanged(p, flag);
    expect(t.notices).toEqual(want);
  });

  it('the actor is named only within 3 s; later the lead label', async () => {
    const t = rig({ labels: { 'u-gv2': 'Cô Hoa' }, lead: 'Thầy Minh' });
    t.setActor('u-gv2');
    await vi.advanceTimersByTimeAsync(3001);
    t.refusals.permChanged(perm(), false);
    expect(t.notices).toEqual([['bRevokedBy', { name: 'Thầy Minh' }]]);
  });

  it('touching the board: "bNotAllowed" once; after a revocation and 5 s, "bRevoked" once', async () => {
    const t = rig({ canWrite: false });
    t.refusals.tapReadonly();
    t.refusals.tapReadonly();
    t.refusals.permChanged(perm({ writers: ['u-an'] }), true);
    t.setCanWrite(true);
    t.refusals.permChanged(perm(), false);
    t.setCanWrite(false);
    t.refusals.tapReadonly();
    await vi.advanceTimersByTimeAsync(5000);
    t.refusals.tapReadonly();
    t.refusals.tapReadonly();
    expect(t.notices.map((n) => n[0])).toEqual(['bNotAllowed', 'bGranted', 'bRevoked', 'bRevoked']);
  });
});

describe('through the engine', () => {
  it('a revocation mid-stroke drops the stroke and, with the stroke\u2019s pieces pending, says so once with the rejects', async () => {
    const b = new FakeBoard({ viewer: { id: 'u-an', isTeacher: false }, perm: { writers: ['u-an'] }, engine: { leadLabel: 'Cô Lan' } });
    b.engine.bind();
    await b.online(flush, { canWrite: true });
    await flush();
    const sent = b.engine.addObject('p1', stroke('done'));
    expect(b.engine.beginStroke(10, 10)).toBe(true);
    b.engine.moveStroke(40, 40);
    b.socket.push({ case: 'permChanged', value: { perm: { writers: [], version: 2n }, canWrite: false } });
    expect(b.engine.drawing()).toBe(false);
    expect(b.engine.getState().canWrite).toBe(false);
    b.socket.push({ case: 'reject', value: { opId: sent, reason: RejectReason.NO_PERMISSION, n: 1 } });
    await vi.advanceTimersByTimeAsync(1500);
    expect(b.notices.map((n) => [n.key, n.vars])).toEqual([['bRevokedLostBy', { count: 2, name: 'Cô Lan' }]]);
  });

  it('names the lead given after the board opened when the actor of a revocation is not known', async () => {
    const b = new FakeBoard({ viewer: { id: 'u-an', isTeacher: false }, perm: { writers: ['u-an'] }, engine: { leadLabel: 'Giáo viên' } });
    b.engine.bind();
    await b.online(flush, { canWrite: true });
    await flush();
    b.engine.setLeadLabel('Cô Lan');
    b.socket.push({ case: 'permChanged', value: { perm: { writers: [], version: 2n }, canWrite: false } });
    await flush();
    expect(b.notices.map((n) => [n.key, n.vars])).toEqual([['bRevokedBy', { name: 'Cô Lan' }]]);
  });
});
