import { describe, expect, it } from 'vitest';
import { StageController } from './controller';
import { FakeSync, FakeTimers, ScriptedBackend, stage, tab } from './fake-stage';
import { CONVERTING_REREAD_FOR_MS, CONVERTING_REREAD_MS, IDLE_CLOSE_MS, TABS_RELOAD_MS } from './rules';

const settle = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

function setup(main: Partial<FakeSync['state']> = {}) {
  const timers = new FakeTimers();
  const sync = new FakeSync('brd-lop', main);
  const backend = new ScriptedBackend();
  const ctl = new StageController({ main: sync, mainId: 'brd-lop', viewerId: 'u-an', backend, timers, now: timers.now });
  return { timers, sync, backend, ctl };
}

describe('the stage controller', () => {
  it('opens nothing until started, then reads the tabs once', async () => {
    const { backend, ctl } = setup();
    expect([backend.reads.length, ctl.getState().tabsStatus]).toEqual([0, 'loading']);
    ctl.start();
    ctl.start();
    expect(backend.reads.length).toBe(1);
    backend.reads[0]!.resolve([tab('b'), tab('a')]);
    await settle();
    expect(ctl.getState()).toMatchObject({ tabsStatus: 'ready', view: 'brd-lop', live: 'brd-lop', strip: true });
    expect(ctl.getState().tabs.map((t) => t.boardId)).toEqual(['a', 'b']);
    expect(backend.opens.length).toBe(0);
  });

  it('keeps the newest tab read: an older answer arriving later is dropped', async () => {
    const { backend, ctl, sync, timers } = setup();
    ctl.start();
    sync.set({ tabsSeq: 1 });
    timers.advance(TABS_RELOAD_MS);
    expect(backend.reads.length).toBe(2);
    backend.reads[1]!.resolve([tab('new')]);
    await settle();
    backend.reads[0]!.resolve([tab('old')]);
    await settle();
    expect(ctl.getState().tabs.map((t) => t.boardId)).toEqual(['new']);
  });

  it.each([
    ['before any success: error', false, 'error', []],
    ['after a success: still ready with the last list', true, 'ready', ['a']],
  ])('a failed tab read %s', async (_n, first, status, ids) => {
    const { backend, ctl } = setup();
    ctl.start();
    if (first) {
      backend.reads[0]!.resolve([tab('a')]);
      await settle();
      void ctl.reloadTabs();
    }
    backend.reads.at(-1)!.reject(new Error('net'));
    await settle();
    expect([ctl.getState().tabsStatus, ctl.getState().tabs.map((t) => t.boardId)]).toEqual([status, ids]);
  });

  it('reads the tabs once for a burst of tab changes', async () => {
    const { backend, ctl, sync, timers } = setup();
    ctl.start();
    for (let i = 1; i <= 20; i++) {
      sync.set({ tabsSeq: i });
      timers.advance(TABS_RELOAD_MS / 4);
    }
    timers.advance(TABS_RELOAD_MS);
    expect(ctl.reads).toBe(2);
  });

  it('opens the projected tab with the class board’s sequence, and closes it 30 s after it is no longer wanted', async () => {
    const { backend, ctl, sync, timers } = setup({ lastSeq: 7 });
    ctl.start();
    backend.reads[0]!.resolve([tab('a'), tab('b')]);
    await settle();
    sync.set({ stage: stage('a') });
    expect(backend.opens.map((o) => o.id)).toEqual(['a']);
    expect(backend.opens[0]!.base()).toBe(7);
    const a = backend.openOk(0);
    await settle();
    expect([a.started, Object.keys(ctl.getState().opened)]).toEqual([1, ['a']]);
    sync.set({ stage: stage('', { seq: 2 }) });
    timers.advance(IDLE_CLOSE_MS - 1);
    expect(a.stopped).toBe(0);
    // Wanted again meanwhile: it stays.
    sync.set({ stage: stage('a', { seq: 3 }) });
    timers.advance(IDLE_CLOSE_MS);
    expect(a.stopped).toBe(0);
    sync.set({ stage: stage('', { seq: 4 }) });
    timers.advance(IDLE_CLOSE_MS);
    expect([a.stopped, Object.keys(ctl.getState().opened)]).toEqual([1, []]);
  });

  it('keeps at most two sub-board connections while the student browses many tabs', async () => {
    const { backend, ctl, sync, timers } = setup();
    ctl.start();
    const ids = Array.from({ length: 8 }, (_, i) => `t${i}`);
    backend.reads[0]!.resolve(ids.map((id, i) => tab(id, { tabIdx: i })));
    await settle();
    sync.set({ stage: stage('t0') });
    let most = 0;
    for (const id of ids.slice(1)) {
      ctl.choose(id);
      while (backend.syncs.length < backend.opens.length) backend.openOk(backend.syncs.length);
      await settle();
      timers.advance(IDLE_CLOSE_MS);
      const live = backend.syncs.filter((s) => s.started > s.stopped).length;
      most = Math.max(most, live);
    }
    expect(most).toBe(2);
  });

  it('adds a stand-in screen tab for a share the tab list does not know yet, last', async () => {
    const { backend, ctl, sync } = setup();
    ctl.start();
    backend.reads[0]!.resolve([tab('a'), tab('scr-old', { kind: 'screen' })]);
    await settle();
    sync.set({ stage: stage('scr-1', { shareId: 'sh-1' }) });
    const s = ctl.getState();
    expect(s.tabs.map((t) => [t.boardId, t.kind, t.shareId ?? ''])).toEqual([
      ['a', 'material', ''],
      ['scr-1', 'screen', 'sh-1'],
    ]);
    expect([s.view, s.live, s.preparing]).toEqual(['scr-1', 'scr-1', false]);
    expect(backend.opens.map((o) => o.id)).toEqual(['scr-1']);
  });

  it('falls back to the class board with the preparing band when the projected tab is hidden, and reopens it when listed again', async () => {
    const { backend, ctl, sync, timers } = setup();
    ctl.start();
    backend.reads[0]!.resolve([tab('a')]);
    await settle();
    sync.set({ stage: stage('a') });
    const a = backend.openOk(0);
    await settle();
    a.set({ status: 'closed', closed: { code: 4411, reason: 'hidden' } });
    expect(ctl.getState()).toMatchObject({ view: 'brd-lop', preparing: true, opened: {} });
    expect(a.stopped).toBe(1);
    timers.advance(TABS_RELOAD_MS);
    backend.reads[1]!.resolve([tab('a')]);
    await settle();
    expect(ctl.getState()).toMatchObject({ view: 'a', preparing: false });
    expect(backend.opens.length).toBe(2);
  });

  it('ignores a close notice from a sync it no longer holds', async () => {
    const { backend, ctl, sync, timers } = setup();
    ctl.start();
    backend.reads[0]!.resolve([tab('a')]);
    await settle();
    sync.set({ stage: stage('a') });
    const a = backend.openOk(0);
    await settle();
    sync.set({ stage: stage('', { seq: 2 }) });
    timers.advance(IDLE_CLOSE_MS);
    a.set({ status: 'closed', closed: { code: 4411, reason: 'hidden' } });
    sync.set({ stage: stage('a', { seq: 3 }) });
    expect(backend.opens.length).toBe(2);
  });

  it.each([
    ['following off, picking the projected source follows again', {}, 'live', { view: 'a', away: false, strip: true }],
    ['following off, picking another source', {}, 'brd-lop', { view: 'brd-lop', away: true, strip: true }],
    ['locked view: picking does nothing', { viewLocked: true }, 'brd-lop', { view: 'a', away: false, strip: false }],
    ['on stage: the projected source without the strip', { perm: { stage: 'u-an' } }, 'brd-lop', { view: 'a', away: false, strip: false }],
  ])('%s', async (_n, main, pick, want) => {
    const { backend, ctl, sync } = setup();
    ctl.start();
    backend.reads[0]!.resolve([tab('a')]);
    await settle();
    sync.set({ stage: stage('a'), ...(main as object) } as Partial<FakeSync['state']>);
    ctl.choose(pick === 'live' ? 'a' : pick);
    expect(ctl.getState()).toMatchObject(want);
  });

  it('while forced, picking does nothing and the view is the projected source', async () => {
    const { backend, ctl, sync } = setup();
    ctl.start();
    backend.reads[0]!.resolve([tab('a')]);
    await settle();
    sync.set({ stage: stage('a') });
    ctl.choose('brd-lop');
    ctl.setForced(true);
    expect(ctl.getState()).toMatchObject({ view: 'a', follow: true, strip: false });
    ctl.choose('brd-lop');
    ctl.setForced(false);
    expect(ctl.getState()).toMatchObject({ view: 'a', away: false });
  });

  it('opens a converting tab once a later read shows it ready, reading again by itself every 10 s for 5 min', async () => {
    const { backend, ctl, sync, timers } = setup();
    ctl.start();
    backend.reads[0]!.resolve([tab('a', { converting: true })]);
    await settle();
    sync.set({ stage: stage('a') });
    expect(backend.opens.length).toBe(0);
    // No tab change ever comes: the controller asks again by itself.
    timers.advance(CONVERTING_REREAD_MS);
    expect(backend.reads.length).toBe(2);
    backend.reads[1]!.resolve([tab('a', { converting: true })]);
    await settle();
    timers.advance(CONVERTING_REREAD_MS);
    backend.reads[2]!.resolve([tab('a')]);
    await settle();
    expect(backend.opens.map((o) => o.id)).toEqual(['a']);
    timers.advance(CONVERTING_REREAD_FOR_MS);
    expect(backend.reads.length).toBe(3);
  });

  it('stops reading a tab that never finishes converting after 5 min', async () => {
    const { backend, ctl, sync, timers } = setup();
    ctl.start();
    backend.reads[0]!.resolve([tab('a', { converting: true })]);
    await settle();
    sync.set({ stage: stage('a') });
    let answered = 1;
    for (let i = 0; i < 40; i++) {
      timers.advance(CONVERTING_REREAD_MS);
      while (answered < backend.reads.length) backend.reads[answered++]!.resolve([tab('a', { converting: true })]);
      await settle();
    }
    expect(backend.reads.length).toBe(1 + CONVERTING_REREAD_FOR_MS / CONVERTING_REREAD_MS);
    expect(timers.pending()).toBe(0);
  });

  it('never opens a deleted material', async () => {
    const { backend, ctl, sync } = setup();
    ctl.start();
    backend.reads[0]!.resolve([tab('a', { deleted: true })]);
    await settle();
    sync.set({ stage: stage('a') });
    ctl.choose('a');
    expect(backend.opens.length).toBe(0);
  });

  it('marks a failed opening and tries again only on retry', async () => {
    const { backend, ctl, sync } = setup();
    ctl.start();
    backend.reads[0]!.resolve([tab('a')]);
    await settle();
    sync.set({ stage: stage('a') });
    backend.opens[0]!.answer.reject(new Error('net'));
    await settle();
    sync.set({ stage: stage('a', { seq: 2 }) });
    expect([[...ctl.getState().failed], backend.opens.length]).toEqual([['a'], 1]);
    ctl.retry('a');
    expect([[...ctl.getState().failed], backend.opens.length]).toEqual([[], 2]);
  });

  describe('after stop', () => {
    it('stops a sub-board whose opening answers late, and drops a late tab answer', async () => {
      const { backend, ctl, sync } = setup();
      ctl.start();
      backend.reads[0]!.resolve([tab('a')]);
      await settle();
      sync.set({ stage: stage('a') });
      void ctl.reloadTabs();
      ctl.stop();
      const a = backend.openOk(0);
      backend.reads[1]!.resolve([tab('zz')]);
      await settle();
      expect([a.started, a.stopped, Object.keys(ctl.getState().opened), ctl.getState().tabs.map((t) => t.boardId)]).toEqual([0, 1, [], ['a']]);
    });

    it('closes what was open and cancels every timer', async () => {
      const { backend, ctl, sync, timers } = setup();
      ctl.start();
      backend.reads[0]!.resolve([tab('a')]);
      await settle();
      sync.set({ stage: stage('a') });
      const a = backend.openOk(0);
      await settle();
      sync.set({ tabsSeq: 5, stage: null });
      ctl.stop();
      expect([a.stopped, timers.pending()]).toEqual([1, 0]);
      sync.set({ tabsSeq: 6 });
      timers.advance(TABS_RELOAD_MS);
      expect(backend.reads.length).toBe(1);
    });

    it('start again subscribes and reads again; an opening from before is not adopted', async () => {
      const { backend, ctl, sync } = setup();
      ctl.start();
      backend.reads[0]!.resolve([tab('a')]);
      await settle();
      sync.set({ stage: stage('a') });
      ctl.stop();
      ctl.start();
      expect(backend.reads.length).toBe(2);
      backend.reads[1]!.resolve([tab('a')]);
      await settle();
      expect(backend.opens.length).toBe(2);
      const stale = backend.openOk(0);
      const fresh = backend.openOk(1);
      await settle();
      expect([stale.stopped, fresh.started, ctl.board('a')?.sync === fresh]).toEqual([1, 1, true]);
    });
  });

  it.each([
    ['the read is newer', 12, 15, 15],
    ['a tie goes to the sync', 15, 15, 'sync'],
    ['only the sync', 3, null, 3],
  ])('playback of a media tab: %s', async (_n, fromSync, fromRead, want) => {
    const { backend, ctl, sync } = setup();
    ctl.start();
    const pb = (seq: number, positionMs: number) => ({ state: 'PLAYING' as const, positionMs, atMs: null, seq });
    const media = { kind: 'audio' as const, materialId: 'm', sourceUrl: null, mediaUrl: 'u', durationMs: 0, playback: fromRead === null ? null : pb(fromRead, 2) };
    backend.reads[0]!.resolve([tab('a', { media })]);
    await settle();
    sync.set({ playbacks: { a: pb(fromSync, 1) } });
    const got = ctl.playbackOf('a');
    expect(want === 'sync' ? got.positionMs : got.seq).toBe(want === 'sync' ? 1 : want);
    expect(ctl.playbackOf('none')).toMatchObject({ state: 'UNSPECIFIED', seq: 0 });
  });
});
