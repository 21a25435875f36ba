// A student's board engine over a real board sync against the local test
// school server, with a scripted teacher on the same board.

import { describe, expect, it } from 'vitest';
import { stroke } from '@moravine/classroom-kit/board/engine/fake-board';
import { sleep } from '../../test-server/src/testing/harness';
import { until, useClassBoard } from './lib/class-board';

const { studentEngine, openBoth } = useClassBoard();

describe('board engine against the test school server', () => {
  it('follows the teacher to another page and tells a writing student', async () => {
    const { engine, notices, teacher } = await openBoth();
    expect((await teacher.setCurrentPage('pg-2')).ok).toBe(true);
    await until('on pg-2', () => engine.getState().viewPageId === 'pg-2' && engine.page('pg-2') !== null);
    expect(notices.map((n) => [n.key, n.vars])).toEqual([['bTeacherPage', { n: 2 }]]);
  });

  it('moves a student drawing on a page the teacher deletes, and the stroke is not kept', async () => {
    const { engine, notices, teacher } = await openBoth();
    await teacher.setCurrentPage('pg-2');
    await until('on pg-2', () => engine.page('pg-2') !== null && engine.getState().viewPageId === 'pg-2');
    let ended: boolean | null = null;
    engine.setDrawing({ pageId: 'pg-2', kind: 'stroke', end: (commit) => (ended = commit) });
    expect((await teacher.deletePage('pg-2')).ok).toBe(true);
    await until('back on pg-1', () => engine.getState().viewPageId === 'pg-1');
    expect(ended).toBe(false);
    expect(engine.getState().pages.map((p) => p.id)).toEqual(['pg-1']);
    expect(notices.map((n) => n.key)).toContain('bPageDeleted');
  });

  it('loses writing when the teacher removes the permission, and its own stroke is refused and taken back', async () => {
    const { engine, sync, teacher } = await openBoth();
    expect((await teacher.setPermission(['u-binh'])).ok).toBe(true);
    await until('read-only', () => !engine.getState().canWrite);
    expect(engine.writable()).toBe(false);
    expect(engine.getState().studentMode).toBe('readonly');
    // A stroke begun before the news arrived goes out all the same and comes back refused.
    engine.addObject('pg-1', stroke('late-stroke'));
    await until('settled', () => sync.getState().pending === 0);
    expect(engine.page('pg-1')!.objects.has('late-stroke')).toBe(false);
  });

  it("shows a classmate's stroke live and then as the object with as many points", async () => {
    const an = await openBoth();
    const binh = studentEngine('seed.binh', 'u-binh');
    binh.engine.bind();
    binh.sync.start();
    await until('binh online', () => binh.engine.writable());
    let livePoints = 0;
    binh.engine.subscribeDraw((layer) => {
      const s = binh.engine.live.get(id);
      if (layer === 'live' && s) livePoints = Math.max(livePoints, s.props.points.length / 2);
    });
    expect(an.engine.beginStroke(100, 100)).toBe(true);
    const id = an.engine.ownStroke()!.id;
    for (let i = 1; i <= 40; i++) {
      an.engine.moveStroke(100 + i * 3, 100 + (i % 5));
      await sleep(5);
    }
    await until('the live stroke seen', () => livePoints >= 20);
    an.engine.endStroke();
    await until('the object there', () => binh.engine.page('pg-1')!.objects.has(id));
    expect(binh.engine.live.has(id)).toBe(false);
    expect(binh.engine.page('pg-1')!.objects.get(id)!.props.points.length / 2).toBe(41);
    expect(livePoints).toBe(41);
  });

  it('closes for good when the teacher closes the board', async () => {
    const { engine, sync, teacher } = await openBoth();
    engine.addObject('pg-1', stroke('kept'));
    await until('kept settled', () => sync.getState().pending === 0);
    await teacher.closeBoard();
    await until('read-only', () => !engine.getState().canWrite);
    engine.addObject('pg-1', stroke('after-close'));
    // The reconnect's greeting says closed before the late stroke's refusal comes back.
    await until('closed and the late stroke refused', () => engine.getState().closed && sync.getState().pending === 0);
    expect(engine.page('pg-1')!.objects.has('after-close')).toBe(false);
    expect(engine.page('pg-1')!.objects.has('kept')).toBe(true);
    expect(engine.writable()).toBe(false);
  });
});
