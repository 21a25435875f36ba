import { afterEach, describe, expect, it, vi } from 'vitest';
import type { BoardInit } from '../../board/engine/init';
import type { EngineOptions } from '../../board/engine/types';
import type { BoardSync } from '../../board/sync/board-sync';
import { ReviewPageRenderer, type PageEngine, type RendererDeps, type ReviewPageSource } from './renderer';

// A board of two pages, p1 and p2; engines and blob addresses are counted.
function rig(o: { failOpen?: Set<string>; slowOpen?: boolean } = {}) {
  const live = new Set<string>();
  const urls = new Set<string>();
  const drawn: string[] = [];
  const tagged: string[][] = [];
  const stopped: string[] = [];
  const rendered: string[] = [];
  const opens: Record<string, (() => void) | undefined> = {};
  let engines = 0;
  let maxLive = 0;
  let n = 0;
  const deps: RendererDeps = {
    makeEngine(eo: EngineOptions): PageEngine {
      const board = eo.initial.id;
      engines++;
      live.add(board);
      maxLive = Math.max(maxLive, live.size);
      const loads = new Map<string, string>([['p1', 'idle'], ['p2', 'idle']]);
      let disposed = false;
      return {
        getState: () => ({ viewPageId: 'p1', pages: [...loads].map(([id, load]) => ({ id, deleted: false, load })) }),
        page: (id) => (loads.get(id) === 'ready' ? ({ id } as never) : null),
        pageInfo: (id) => (loads.has(id) ? { load: loads.get(id) as 'idle' } : null),
        loadPage: async (id) => {
          if (loads.has(id)) loads.set(id, 'ready');
        },
        imageLookup: () => null,
        isDisposed: () => disposed,
        staticAuthorTags: () => [{ id: 'tag-u1', uid: 'u1', name: eo.nameOf?.('u1') ?? '', x: 0, y: 0, alpha: 1 }],
        dispose: () => {
          disposed = true;
          live.delete(board);
        },
      };
    },
    exportPage: async (engine, pageId, _wait, tags) => {
      drawn.push(pageId);
      tagged.push(tags.map((x) => x.name));
      return engine.isDisposed() ? null : new Blob([pageId]);
    },
    createUrl: () => {
      const u = `blob:${++n}`;
      urls.add(u);
      return u;
    },
    revokeUrl: (u) => void urls.delete(u),
    sleep: () => Promise.resolve(),
  };
  const source: ReviewPageSource = {
    viewer: { id: 'st1', isTeacher: false },
    openBoard: (boardId) => {
      const opened = {
        sync: { stop: () => stopped.push(boardId) } as unknown as BoardSync,
        initial: { id: boardId, pages: [] } as unknown as BoardInit,
      };
      if (o.failOpen?.has(boardId)) return Promise.reject(new Error('network'));
      if (!o.slowOpen) return Promise.resolve(opened);
      return new Promise((resolve) => (opens[boardId] = () => resolve(opened)));
    },
    onRendered: (id) => rendered.push(id),
  };
  const r = new ReviewPageRenderer(source, deps);
  return { r, live, urls, drawn, tagged, stopped, rendered, opens, engines: () => engines, maxLive: () => maxLive };
}

afterEach(() => vi.useRealTimers());

describe('the review page renderer', () => {
  it('draws the large view before queued thumbnails, and moves a queued one to the head', async () => {
    const t = rig({ slowOpen: true });
    const order: string[] = [];
    const ask = (id: string, urgent = false) => t.r.image(id, urgent).then(() => order.push(id));
    const all = [ask('board:b:p1'), ask('board:b:p2'), ask('board:c:p1'), ask('board:c:p2', true), ask('board:b:p2', true)];
    await Promise.resolve();
    t.opens.b?.();
    await vi.waitFor(() => expect(t.opens.c).toBeDefined());
    t.opens.c?.();
    await Promise.all(all);
    // The first job was already running when the urgent ones came.
    expect(order.slice(0, 3)).toEqual(['board:b:p1', 'board:b:p2', 'board:b:p2']);
    expect(order.slice(3)).toEqual(['board:c:p2', 'board:c:p1']);
  });

  it('keeps at most three engines and closes the least recently used board', async () => {
    const t = rig();
    for (const b of ['a', 'b', 'c']) await t.r.image(`board:${b}:p1`);
    await t.r.image('board:a:p2');
    await t.r.image('board:d:p1');
    expect(t.maxLive()).toBe(3);
    expect([...t.live].sort()).toEqual(['a', 'c', 'd']);
    expect(t.stopped).toEqual(['b']);
  });

  it('forgets a failed draw so that asking again retries', async () => {
    const fail = new Set(['b']);
    const t = rig({ failOpen: fail });
    expect(await t.r.image('board:b:p1')).toBeNull();
    fail.clear();
    expect(await t.r.image('board:b:p1')).toMatch(/^blob:/);
  });

  it.each([
    ['board:b:p1', ['board:b:p1']],
    ['material:b:p1', []],
    ['material:b', null],
    ['board:b:p9', null],
  ])('%s is reported to the uploader as %j', async (id, reported) => {
    const t = rig();
    const url = await t.r.image(id);
    if (reported === null) expect(url).toBeNull();
    else expect(t.rendered).toEqual(reported);
  });

  it('answers a tab board live pages', async () => {
    const t = rig();
    expect(await t.r.boardPages('tab')).toEqual([{ id: 'p1' }, { id: 'p2' }]);
    expect(t.engines()).toBe(1);
  });

  it('dispose resolves waiting jobs, revokes every address and closes every board', async () => {
    const t = rig({ slowOpen: true });
    const first = t.r.image('board:b:p1');
    t.opens.b?.();
    await first;
    const waiting = [t.r.image('board:b:p2'), t.r.image('board:c:p1')];
    await vi.waitFor(() => expect(t.opens.c).toBeDefined());
    t.r.dispose();
    t.opens.c?.();
    // The page of the open board was drawn; the one waiting on an opening board gets nothing.
    expect(await Promise.all(waiting)).toEqual([expect.stringMatching(/^blob:/), null]);
    await vi.waitFor(() => expect(t.live.size).toBe(0));
    expect(t.urls.size).toBe(0);
    expect(t.stopped.sort()).toEqual(['b', 'c']);
    expect(await t.r.image('board:b:p1')).toBeNull();
  });

  it('survives a release and a retain within the same turn, and disposes when left alone', async () => {
    vi.useFakeTimers();
    const t = rig();
    t.r.retain();
    await t.r.image('board:b:p1');
    t.r.release();
    t.r.retain();
    await vi.runAllTimersAsync();
    expect(t.r.isDisposed).toBe(false);
    expect(t.r.peek('board:b:p1')).toMatch(/^blob:/);
    t.r.release();
    await vi.runAllTimersAsync();
    expect(t.r.isDisposed).toBe(true);
    expect(t.urls.size).toBe(0);
  });

  it.each([
    ['material:t:p1', true, [['Lan']]],
    ['board:b:p1', true, [[]]],
    ['material:t:p1', false, [[]]],
  ])('%s with names set %s is drawn with the tags %j', async (id, named, tags) => {
    const t = rig();
    if (named) t.r.setNames(new Map([['u1', 'Lan']]));
    await t.r.image(id);
    expect(t.tagged).toEqual(tags);
  });
});
