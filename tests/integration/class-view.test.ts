// The class view against the test school server with the scripted
// teacher: a student follows the teacher's zoom and page, sees the laser,
// keeps a private view while allowed, and a late joiner opens the page
// where the class is.

import { describe, expect, it } from 'vitest';
import { CoreRuntime } from '@moravine/classroom-kit/board/core/bridge';
import { coreModule } from '@moravine/classroom-kit/board/core/test-module';
import type { CoreView } from '@moravine/classroom-kit/board/view';
import { until, useClassBoard } from './lib/class-board';

const { openBoth, studentEngine } = useClassBoard();
const module = coreModule();
const withCore = () => ({ viewCore: CoreRuntime.fromModule(module)! });
const near = (a: CoreView, b: CoreView) => Math.abs(a.x - b.x) < 0.5 && Math.abs(a.y - b.y) < 0.5 && Math.abs(a.zoom - b.zoom) < 0.001;

describe('class view against the test school server', () => {
  it("follows the teacher's zoom, then the teacher's page and its view", async () => {
    const { engine, teacher } = await openBoth(withCore());
    expect(engine.getState().viewUi).toMatchObject({ ready: true, role: 'follower', mode: 'follow' });
    expect((await teacher.frameView('pg-1', { x: 400, y: 225, zoom: 2 })).ok).toBe(true);
    await until('on the teacher view', () => near(engine.display, { x: 400, y: 225, zoom: 2 }));
    expect(engine.getState().viewUi.zoomed).toBe(true);
    expect((await teacher.setCurrentPage('pg-2')).ok).toBe(true);
    expect((await teacher.setView('pg-2', { x: 800, y: 450, zoom: 2 })).ok).toBe(true);
    await until('pg-2 at the teacher view', () => engine.getState().viewPageId === 'pg-2' && near(engine.display, { x: 800, y: 450, zoom: 2 }));
  });

  it('sees the laser trail and the spotlight of the teacher', async () => {
    const { engine, teacher } = await openBoth(withCore());
    await teacher.laser('pg-1', [100, 100, 200, 120, 300, 140]);
    await until('the trail', () => engine.effects().lasers.some((t) => t.ended && t.pts.length === 3));
    const [trail] = engine.effects().lasers;
    expect(trail!.pts.map((p) => [p.x, p.y])).toEqual([[100, 100], [200, 120], [300, 140]]);
    teacher.spotlight('pg-1', 500, 300);
    await until('the ring', () => engine.effects().spots.length === 1);
    expect(engine.effects().spots[0]).toMatchObject({ x: 500, y: 300 });
  });

  it('keeps a private view while the lock is off, and the lock brings it back', async () => {
    const { engine, teacher, notices } = await openBoth(withCore());
    engine.zoomStep(1);
    expect(engine.display.zoom).toBe(1.25);
    await teacher.frameView('pg-1', { x: 600, y: 300, zoom: 3 });
    await until('away', () => engine.getState().viewUi.away);
    expect(engine.display.zoom).toBe(1.25);
    expect((await teacher.setViewLock(true)).ok).toBe(true);
    await until('back with the class', () => near(engine.display, { x: 600, y: 300, zoom: 3 }));
    expect(engine.getState().viewUi).toMatchObject({ mode: 'follow', locked: true });
    engine.zoomStep(1);
    expect(engine.display.zoom).toBe(3);
    expect(notices.map((n) => n.key)).toContain('bViewLockedHint');
  });

  it('a late joiner opens the page at the committed class view', async () => {
    const { teacher } = await openBoth(withCore());
    expect((await teacher.setView('pg-1', { x: 200, y: 100, zoom: 2 })).ok).toBe(true);
    const late = studentEngine('seed.binh', 'u-binh', withCore());
    late.engine.bind();
    late.sync.start();
    await until('the late joiner at the class view', () => late.engine.page('pg-1') !== null && near(late.engine.display, { x: 200, y: 100, zoom: 2 }));
  });

  it("relays a writing student's laser to the teacher with the student's uid", async () => {
    const { engine, sync, teacher } = await openBoth(withCore());
    await until('online', () => sync.getState().status === 'online');
    expect(engine.laserDown(50, 50)).toBe(true);
    engine.laserUp();
    const f = await teacher.client.next('laser');
    expect(f).toMatchObject({ uid: 'u-an', pageId: 'pg-1' });
  });
});
