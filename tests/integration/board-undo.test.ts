// Clearing, restoring, undo and permission changes seen by a student's
// board engine against the local test school server, with a scripted
// teacher on the same board.

import { describe, expect, it } from 'vitest';
import type { BoardNotice } from '@moravine/classroom-kit/board/engine';
import { stroke } from '@moravine/classroom-kit/board/engine/fake-board';
import { RejectReason } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { control, sleep } from '../../test-server/src/testing/harness';
import { until, useClassBoard } from './lib/class-board';

const STUDENTS = new Set(['u-an', 'u-binh']);
const rig = useClassBoard();
const openBoth = () => rig.openBoth({ staffLabel: (uid) => (STUDENTS.has(uid) ? '' : 'Cô Lan') });

const keys = (notices: BoardNotice[]) => notices.map((n) => [n.key, n.vars]);

describe('clears, restores and undo against the test school server', () => {
  it('a teacher\u2019s clear empties the page and says so; the Restore puts the strokes back from this machine\u2019s copy', async () => {
    const { engine, sync, notices, teacher } = await openBoth();
    engine.addObject('pg-1', stroke('mine'));
    await until('settled', () => sync.getState().pending === 0);
    const clear = await teacher.clearPage('pg-1');
    expect(clear.ok).toBe(true);
    await until('cleared', () => engine.objectCount('pg-1') === 0);
    expect(keys(notices)).toEqual([['bPageClearedBy', { name: 'Cô Lan' }]]);
    const restored = await teacher.restore('pg-1', clear.ok ? clear.seq : 0);
    expect(restored.ok).toBe(true);
    await until('restored', () => engine.page('pg-1')!.objects.has('mine'));
    expect(engine.ownerOf('pg-1', 'mine')).toBe('u-an');
  });

  it('the server refuses a Restore after its 10 s window', async () => {
    const { teacher } = await openBoth();
    const clear = await teacher.clearPage('pg-1');
    await control(rig.server(), 'clock', { advanceMs: 10_001 });
    expect(await teacher.restore('pg-1', clear.ok ? clear.seq : 0)).toEqual({ ok: false, reason: RejectReason.UNDO_EXPIRED });
  });

  it('draw, undo, redo: the server ends with the redo\u2019s copy under a new id', async () => {
    const { engine, sync } = await openBoth();
    engine.addObject('pg-1', stroke('s1'));
    engine.undoOnce();
    engine.redoOnce();
    await until('settled', () => sync.getState().pending === 0);
    const ids = [...engine.page('pg-1')!.objects.keys()];
    expect(ids).toHaveLength(1);
    expect(ids[0]).not.toBe('s1');
    await engine.reloadPage('pg-1');
    expect([...engine.page('pg-1')!.objects.keys()]).toEqual(ids);
  });
});

describe('permission changes against the test school server', () => {
  it('revoked, then granted: one notice each, naming the teacher', async () => {
    const { engine, notices, teacher } = await openBoth();
    expect((await teacher.setPermission(['u-binh'])).ok).toBe(true);
    await until('read-only', () => !engine.getState().canWrite);
    await until('told', () => notices.length > 0);
    expect(keys(notices)).toEqual([['bRevokedBy', { name: 'Cô Lan' }]]);
    expect((await teacher.setPermission(['u-binh', 'u-an'])).ok).toBe(true);
    await until('writing again', () => engine.getState().canWrite);
    await until('told again', () => notices.length > 1);
    await sleep(200);
    expect(keys(notices)).toEqual([
      ['bRevokedBy', { name: 'Cô Lan' }],
      ['bGrantedBy', { name: 'Cô Lan' }],
    ]);
  });

  it('a stroke in progress at the revocation is dropped and the one notice counts it', async () => {
    const { engine, notices, teacher } = await openBoth();
    expect(engine.beginStroke(100, 100)).toBe(true);
    engine.moveStroke(140, 120);
    expect((await teacher.setPermission(['u-binh'])).ok).toBe(true);
    await until('dropped', () => !engine.drawing());
    await until('told', () => notices.length > 0);
    await sleep(1600);
    expect(keys(notices)).toEqual([['bRevokedLostBy', { count: 1, name: 'Cô Lan' }]]);
    engine.tapReadonly();
    expect(notices).toHaveLength(1);
  });
});
