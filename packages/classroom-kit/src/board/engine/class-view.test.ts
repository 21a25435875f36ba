// The engine's class view over the real board core on a fake clock:
// following the teacher's frames, the lock and its hint, ViewUi, the
// teacher's commit and its offline resend, arrival placement after the
// page turn, group boards' own views, page keys, and the viewer's role.

import { describe, expect, it, vi } from 'vitest';
import { CoreRuntime } from '../core/bridge';
import { coreModule } from '../core/test-module';
import { ops } from '../model/ops';
import { u64 } from '../model/units';
import type { CoreView } from '../view/types';
import { viewRoleOf } from './class-view';
import { FakeBoard, initPage } from './fake-board';
import { flush, useBoardTestClock } from './fake-clock';
import type { EngineOptions } from './types';

useBoardTestClock();
const module = coreModule();

const TEACHER = { id: 'u-gv', isTeacher: true };
const STUDENT = { id: 'u-an', isTeacher: false };
const advance = (ms: number) => vi.advanceTimersByTimeAsync(ms);
const near = (a: CoreView, b: CoreView) => Math.abs(a.x - b.x) < 4 && Math.abs(a.y - b.y) < 4 && Math.abs(a.zoom / b.zoom - 1) < 0.01;

async function opened(viewer = STUDENT, o: { engine?: Partial<EngineOptions>; hello?: Record<string, unknown>; pages?: Parameters<typeof initPage>[] } = {}) {
  const b = new FakeBoard({
    viewer,
    ...(o.pages ? { initPages: o.pages.map((p) => initPage(...p)), pages: o.pages.map((p) => p[0]) } : {}),
    engine: { viewCore: CoreRuntime.fromModule(module)!, now: () => Date.now(), ...o.engine },
  });
  b.engine.bind();
  await b.online(flush, { canWrite: viewer.isTeacher, ...o.hello });
  await flush();
  return b;
}

const viewFrame = (b: FakeBoard, x: number, y: number, zoom: number, pageId = 'p1') =>
  b.socket.push({ case: 'viewProgress', value: { pageId, view: { x: x * 10, y: y * 10, zoom: zoom * 1000 }, sentMs: u64(Date.now()), uid: 'u-gv' } });
const setViews = (b: FakeBoard) => b.socket.ops().filter((op) => op.kind.case === 'setView');

describe('a student on the shared board', () => {
  it('follows the teacher within about 300 ms, and ViewUi changes only with its fields', async () => {
    const b = await opened();
    const uis = new Set<unknown>();
    b.engine.subscribe(() => uis.add(b.engine.getState().viewUi));
    expect(b.engine.getState().viewUi).toMatchObject({ ready: true, role: 'follower', mode: 'follow', zoomed: false });
    viewFrame(b, 400, 225, 2);
    await advance(300);
    expect(near(b.engine.display, { x: 400, y: 225, zoom: 2 })).toBe(true);
    await advance(500);
    // Dozens of eased frames, one visible change of ViewUi: zoomed.
    expect([...uis].map((u) => (u as { zoomed: boolean }).zoomed)).toEqual([true]);
    expect(b.draws.filter((d) => d === 'view').length).toBeGreaterThan(5);
  });

  it("holds the view while drawing its own stroke, then follows", async () => {
    const b = await opened(STUDENT, { hello: { canWrite: true } });
    b.engine.setTool('pen');
    expect(b.engine.beginStroke(100, 100)).toBe(true);
    b.engine.moveStroke(140, 120);
    viewFrame(b, 400, 225, 2);
    await advance(500);
    expect(b.engine.display).toEqual({ x: 0, y: 0, zoom: 1 });
    b.engine.endStroke();
    await advance(500);
    expect(b.engine.display).toEqual({ x: 400, y: 225, zoom: 2 });
  });

  it('ignores a view frame of another page', async () => {
    const b = await opened();
    viewFrame(b, 400, 225, 2, 'p2');
    await advance(500);
    expect(b.engine.display).toEqual({ x: 0, y: 0, zoom: 1 });
  });

  it('takes a committed SetView of the viewed page as the class view', async () => {
    const b = await opened();
    b.play(ops.setView('p1', { x: 3000, y: 1500, zoom: 3000 }, Date.now()), 'u-gv');
    await advance(800);
    expect(b.engine.display).toEqual({ x: 300, y: 150, zoom: 3 });
  });

  it('while locked a pinch moves nothing and hints once per 5 s', async () => {
    const b = await opened(STUDENT, { hello: { viewLocked: true } });
    const pinch = () => b.engine.pinch({ x: 0, y: 0, zoom: 1 }, { u: 0.4, v: 0.5 }, { u: 0.6, v: 0.5 }, { u: 0.3, v: 0.5 }, { u: 0.7, v: 0.5 });
    pinch();
    await advance(2000);
    pinch();
    expect(b.engine.display).toEqual({ x: 0, y: 0, zoom: 1 });
    const hints = b.notices.filter((n) => n.key === 'bViewLockedHint');
    expect(hints).toHaveLength(1);
    expect(hints[0]).toMatchObject({ tone: 'info' });
  });

  it('keeps a private view when the lock is off, and goes back on followTeacher', async () => {
    const b = await opened();
    b.engine.zoomStep(1);
    await advance(100);
    viewFrame(b, 800, 450, 2);
    await advance(500);
    expect(b.engine.display.zoom).toBe(1.25);
    expect(b.engine.getState().viewUi).toMatchObject({ mode: 'free', away: true });
    expect(setViews(b)).toEqual([]);
    b.engine.followTeacher();
    await advance(500);
    expect(b.engine.display).toEqual({ x: 800, y: 450, zoom: 2 });
    expect(b.engine.getState().viewUi).toMatchObject({ mode: 'follow', away: false });
  });
});

describe('the teacher', () => {
  it('sends live frames and one SetView, sets the page view locally', async () => {
    const b = await opened(TEACHER);
    b.engine.zoomAt(0.5, 0.5, 1.5);
    await advance(60);
    b.engine.zoomAt(0.5, 0.5, 1.2);
    b.engine.viewGestureEnd();
    await flush();
    expect(b.socket.frames('viewProgress').length).toBeGreaterThanOrEqual(1);
    const sv = setViews(b);
    expect(sv).toHaveLength(1);
    expect((sv[0]!.kind.value as { view: { zoom: number } }).view.zoom).toBe(1800);
    expect(b.engine.page('p1')?.view?.zoom).toBe(1800);
  });

  it('does not follow its own live view frames', async () => {
    const b = await opened(TEACHER);
    viewFrame(b, 400, 225, 2);
    await advance(500);
    expect(b.engine.display).toEqual({ x: 0, y: 0, zoom: 1 });
  });

  it('two teachers meet on the later SetView, the own echo included', async () => {
    const b = await opened(TEACHER);
    b.engine.zoomStep(1);
    await flush();
    const own = setViews(b)[0]!;
    // The server ordered the other teacher's op first and this one's after it: this view stands.
    b.play(ops.setView('p1', { x: 6000, y: 3000, zoom: 3000 }, Date.now() + 5), 'u-gv2');
    await advance(800);
    expect(b.engine.display.zoom).toBe(3);
    b.play(own, TEACHER.id);
    await advance(800);
    expect(b.engine.display.zoom).toBe(1.25);
    expect(b.engine.page('p1')?.view?.zoom).toBe(1250);
  });

  it('zoomed while offline: the class gets the current view once after reconnecting', async () => {
    const b = await opened(TEACHER);
    b.socket.serverClose(1006);
    await flush();
    b.engine.zoomStep(1);
    b.engine.zoomStep(1);
    await advance(300);
    await advance(5000);
    const s = b.sockets.last();
    s.open();
    s.helloOk({ headSeq: u64(b.head()), currentPageId: 'p1', canWrite: true });
    await advance(1000);
    const zooms = s.ops().filter((op) => op.kind.case === 'setView').map((op) => (op.kind.value as { view: { zoom: number } }).view.zoom);
    expect(zooms).toEqual([1500]);
  });

  it('turning to a portrait page of a material tab: SetCurrentPage first, then the fit-width SetView', async () => {
    const b = await opened(TEACHER, {
      pages: [['p1', 0], ['p2', 1, { backgroundUrl: 'https://cdn.test/a4.png' }]],
      engine: { loadImage: async () => ({ naturalWidth: 1000, naturalHeight: 1414 }) },
    });
    b.engine.setMaterialView(true);
    b.engine.goPage('p2');
    await advance(500);
    const kinds = b.socket.ops().map((op) => op.kind.case);
    expect(kinds.filter((k) => k === 'setCurrentPage' || k === 'setView')).toEqual(['setCurrentPage', 'setView']);
    expect(b.engine.display.zoom).toBeCloseTo(1600 / (900 / 1.414), 2);
    expect(b.engine.display.y).toBe(0);
  });

  it("the teacher's own framing before the page loads cancels the arrival", async () => {
    const b = await opened(TEACHER, {
      pages: [['p1', 0], ['p2', 1, { backgroundUrl: 'https://cdn.test/a4.png' }]],
      engine: { loadImage: async () => ({ naturalWidth: 1000, naturalHeight: 1414 }) },
    });
    b.engine.setMaterialView(true);
    const release = b.hold('p2');
    b.engine.goPage('p2');
    b.engine.zoomStep(1);
    await advance(50);
    release();
    await advance(500);
    const zooms = setViews(b).map((op) => (op.kind.value as { view: { zoom: number } }).view.zoom);
    expect(zooms).toEqual([1250]);
  });

  it('page keys scroll a zoomed page by 90 % of a view, then turn', async () => {
    const b = await opened(TEACHER);
    b.engine.zoomStep(1);
    b.engine.zoomStep(1);
    b.engine.zoomStep(1); // 2
    b.engine.centerAt(800, 225);
    expect(b.engine.display).toEqual({ x: 400, y: 0, zoom: 2 });
    expect(b.engine.pageKey('ArrowDown')).toBe(true);
    expect(b.engine.display.y).toBe(405);
    b.engine.pageKey('ArrowDown');
    expect(b.engine.display.y).toBe(450);
    b.engine.pageKey('ArrowDown');
    expect(b.engine.getState().viewPageId).toBe('p2');
  });

  it('the lock goes out as SetViewLock and a showcase only while online', async () => {
    const b = await opened(TEACHER);
    b.engine.setViewLocked(true);
    expect(b.engine.getState().viewLocked).toBe(true);
    expect(b.socket.ops().some((op) => op.kind.case === 'setViewLock' && op.kind.value.locked)).toBe(true);
    expect(b.engine.setShowcase({ workspaceId: 'ws-an', pageId: 'w1', showName: true, ownerLocked: false })).toBe(true);
    b.socket.serverClose(1006);
    await flush();
    expect(b.engine.setShowcase(null)).toBe(false);
  });
});

describe('a group board', () => {
  it("each member's own zoom of a page comes back after turning away and back", async () => {
    const b = await opened(STUDENT, { engine: { group: true } });
    expect(b.engine.getState().viewUi.role).toBe('solo');
    b.engine.goPage('p2');
    await advance(100);
    b.engine.zoomStep(1);
    b.engine.zoomStep(1);
    const mine = { ...b.engine.display };
    expect(mine.zoom).toBe(1.5);
    b.engine.goPage('p3');
    await advance(100);
    expect(b.engine.display).toEqual({ x: 0, y: 0, zoom: 1 });
    b.engine.goPage('p2');
    await advance(100);
    // Kept to the tenth of a unit, as views are on the wire.
    expect(b.engine.display.zoom).toBe(mine.zoom);
    expect(b.engine.display.x).toBeCloseTo(mine.x, 1);
    expect(b.engine.display.y).toBeCloseTo(mine.y, 1);
    expect(setViews(b)).toEqual([]);
  });
});

describe('viewRoleOf', () => {
  const perm = { writers: [], auto: false, stage: '', version: 1 };
  const cases: { name: string; kind: 'board' | 'workspace' | 'group'; teacher: boolean; owner?: boolean; showcase?: boolean; closed?: boolean; want: string }[] = [
    { name: 'teacher on the shared board', kind: 'board', teacher: true, want: 'controller' },
    { name: 'student on the shared board', kind: 'board', teacher: false, want: 'follower' },
    { name: 'closed shared board', kind: 'board', teacher: true, closed: true, want: 'solo' },
    { name: 'owner of a shown work', kind: 'workspace', teacher: false, owner: true, showcase: true, want: 'solo' },
    { name: 'classmate watching a shown work', kind: 'workspace', teacher: false, showcase: true, want: 'follower' },
    { name: 'teacher on a shown work', kind: 'workspace', teacher: true, showcase: true, want: 'controller' },
    { name: 'teacher on a work not shown', kind: 'workspace', teacher: true, want: 'solo' },
    { name: 'group board member', kind: 'group', teacher: false, want: 'solo' },
  ];
  for (const c of cases) {
    it(c.name, () => {
      const role = viewRoleOf({ kind: c.kind, closed: !!c.closed, perm: { ...perm, showcase: !!c.showcase } }, { id: 'u', isTeacher: c.teacher }, !!c.owner);
      expect(role).toBe(c.want);
    });
  }
});
