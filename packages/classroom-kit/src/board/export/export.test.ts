import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { newPage, type BObject, type PageState } from '../model/types';
import { thumbSize, Thumbs, type ThumbHost, type ThumbJob } from '../engine/thumbs';
import { INK_FALLBACK } from '../render/colors';
import { thumbPage } from '../render/thumbs';
import type { ExportInput } from '../render/export';
import { exportPageCrop, exportPng } from './export';
import { ExportGuard, exportFileName } from './guard';
import { cropLongSide, EXPORT_MAX_PIXELS, exportSize, longSideOf } from './limits';
import type { ExportSource, PageLoad } from './source';
import type { Clock } from './wait';
import type { BoardEngine } from '../engine/engine';

// The engine itself is a source: the export reads nothing but its public queries.
const engineIsSource = (e: BoardEngine): ExportSource => e;
void engineIsSource;

// A clock whose sleeps pass at once, running what is due meanwhile.
function fakeClock(): Clock & { at(ms: number, fn: () => void): void } {
  let t = 0;
  const due: { ms: number; fn: () => void }[] = [];
  return {
    now: () => t,
    sleep: async (ms) => {
      t += ms;
      for (const d of due.filter((x) => x.ms <= t)) {
        due.splice(due.indexOf(d), 1);
        d.fn();
      }
    },
    at: (ms, fn) => due.push({ ms, fn }),
  };
}

const image = (id: string, assetId: string): BObject => ({ id, type: ObjectType.IMAGE, groupId: '', zKey: id, props: { points: [], box: { x: 100, y: 100, w: 200, h: 100 }, assetId } });

// One board with pages by id: what is loaded, how loads go, which images are in the store.
function board(pages: Record<string, { page?: PageState; load?: PageLoad }>, view = 'p1') {
  const images = new Map<string, unknown>();
  const known = new Set<string>();
  const asked: string[] = [];
  const loads: string[] = [];
  let disposed = false;
  let onLoad: (id: string) => void = () => {};
  const src: ExportSource = {
    getState: () => ({ viewPageId: view }),
    page: (id) => (pages[id]?.load ?? 'ready') === 'ready' ? (pages[id]?.page ?? null) : null,
    pageInfo: (id) => (pages[id] ? { load: pages[id]!.load ?? 'ready' } : null),
    loadPage: async (id) => {
      loads.push(id);
      pages[id]!.load = 'loading';
      onLoad(id);
    },
    imageLookup: (k) => (asked.push(k), images.get(k) ?? null),
    imageKnown: (k) => known.has(k) || images.has(k),
    isDisposed: () => disposed,
  };
  const painted: ExportInput[] = [];
  const paint = async (input: ExportInput) => (painted.push(input), new Blob(['png']));
  return {
    src,
    images,
    known,
    asked,
    loads,
    painted,
    paint,
    dispose: () => (disposed = true),
    whenLoading: (fn: (id: string) => void) => (onLoad = fn),
  };
}

const withObjects = (...objs: BObject[]): PageState => {
  const p = newPage();
  for (const o of objs) p.objects.set(o.id, o);
  return p;
};

describe('exportPng', () => {
  it('answers none for a page that is not loaded, and paints nothing', async () => {
    const b = board({ p1: { load: 'loading' } });
    expect(await exportPng(b.src, 'p1', undefined, 0, [], { paint: b.paint })).toBeNull();
    expect(await exportPng(b.src, 'gone', undefined, 0, [], { paint: b.paint })).toBeNull();
    expect(b.painted).toEqual([]);
  });

  it('paints the viewed page at the export size with the author tags', async () => {
    const page = withObjects();
    const b = board({ p1: { page } });
    const blob = await exportPng(b.src, undefined, undefined, 0, [{ x: 5, y: 6, name: 'An' }], { paint: b.paint, palette: () => INK_FALLBACK });
    expect(blob).not.toBeNull();
    expect(b.painted).toHaveLength(1);
    expect(b.painted[0]).toMatchObject({ page, width: 1600, height: 900, tags: [{ x: 5, y: 6, name: 'An' }], palette: INK_FALLBACK });
  });

  // Every image loads, fails or never comes; the wait ends at the first answer of the last one, or at the limit.
  it.each([
    { name: 'all arrive', arrive: { a: 120, b: 40 }, fail: {}, wait: 3000, endsAt: 150 },
    { name: 'one fails once, then is forgotten for its retry', arrive: { a: 60 }, fail: { b: 200 }, wait: 3000, endsAt: 200 },
    { name: 'one never comes', arrive: { a: 60 }, fail: {}, wait: 3000, endsAt: 3000 },
    { name: 'no wait asked', arrive: { a: 60, b: 60 }, fail: {}, wait: 0, endsAt: 0 },
  ])('waits for the page images: $name', async ({ arrive, fail, wait, endsAt }) => {
    const bgPage = withObjects(image('i1', 'a'), image('i2', 'b'));
    const b = board({ p1: { page: bgPage } });
    const clock = fakeClock();
    for (const [k, ms] of Object.entries(arrive)) clock.at(ms, () => b.images.set(k, { w: 1 }));
    for (const [k, ms] of Object.entries(fail)) {
      clock.at(ms, () => b.known.add(k));
      clock.at(ms + 50, () => b.known.delete(k));
    }
    let paintedAt = -1;
    await exportPng(b.src, 'p1', undefined, wait, [], { clock, paint: async (i) => ((paintedAt = clock.now()), b.paint(i)) });
    expect(paintedAt).toBe(endsAt);
    if (wait > 0) expect(new Set(b.asked)).toEqual(new Set(['a', 'b']));
  });

  it('paints the page as it is after the wait, not as it was before', async () => {
    const before = withObjects(image('i1', 'a'));
    const pages = { p1: { page: before } };
    const b = board(pages);
    const clock = fakeClock();
    const after = withObjects(image('i1', 'a'), image('i2', 'b'));
    clock.at(100, () => ((pages.p1.page = after), b.images.set('a', {})));
    await exportPng(b.src, 'p1', undefined, 500, [], { clock, paint: b.paint });
    expect(b.painted[0]!.page).toBe(after);
  });

  it('answers none for a board disposed during the wait', async () => {
    const b = board({ p1: { page: withObjects(image('i1', 'a')) } });
    const clock = fakeClock();
    clock.at(100, b.dispose);
    expect(await exportPng(b.src, 'p1', undefined, 3000, [], { clock, paint: b.paint })).toBeNull();
    expect(b.painted).toEqual([]);
  });

  it.each([
    { width: 0, height: 900 },
    { width: Number.NaN, height: 900 },
    { width: 20000, height: 900 },
    { width: 8000, height: 8000 },
  ])('refuses a size of $width × $height', async (size) => {
    const b = board({ p1: { page: withObjects() } });
    expect(await exportPng(b.src, 'p1', size, 0, [], { paint: b.paint })).toBeNull();
    expect(b.painted).toEqual([]);
  });

  it('a failing painter answers none', async () => {
    const b = board({ p1: { page: withObjects() } });
    const blob = await exportPng(b.src, 'p1', undefined, 0, [], { paint: () => Promise.reject(new Error('no canvas')) });
    expect(blob).toBeNull();
  });
});

describe('exportPageCrop', () => {
  it('exports only the background image rectangle, scaled to the long side', async () => {
    const page = withObjects();
    page.bg = 'bg:p1';
    const b = board({ p1: { page } });
    // A square image fits 900 × 900, centred.
    b.images.set('bg:p1', { width: 1000, height: 1000 });
    await exportPageCrop(b.src, 'p1', 0, 1200, { paint: b.paint });
    expect(b.painted[0]).toMatchObject({ rect: { x: 350, y: 0, w: 900, h: 900 }, longSide: 1200 });
  });

  it.each([
    { name: 'no background', bg: undefined, image: undefined },
    { name: 'a background that did not load', bg: 'bg:p1', image: undefined },
    { name: 'a background lost for good', bg: 'bg:p1', image: { missing: true, label: 'Ảnh không còn' } },
  ])('falls back to the whole page with $name', async ({ bg, image: img }) => {
    const page = withObjects();
    if (bg) page.bg = bg;
    const b = board({ p1: { page } });
    if (img) b.images.set('bg:p1', img);
    await exportPageCrop(b.src, 'p1', 0, 1600, { paint: b.paint });
    expect(b.painted[0]).toMatchObject({ width: 1600, height: 900 });
    expect(b.painted[0]!.rect).toBeUndefined();
  });

  it('loads an idle page and waits for it, at most the wait and the page load time', async () => {
    const pages: Record<string, { page?: PageState; load?: PageLoad }> = { p2: { load: 'idle' } };
    const b = board(pages);
    const clock = fakeClock();
    b.whenLoading((id) => clock.at(2500, () => ((pages[id]!.page = withObjects()), (pages[id]!.load = 'ready'))));
    expect(await exportPageCrop(b.src, 'p2', 1500, 1600, { clock, paint: b.paint })).not.toBeNull();
    expect(b.loads).toEqual(['p2']);
    expect(clock.now()).toBe(2500);
  });

  it('gives up on a load in progress after the wait plus 8 s, and on a load that fails', async () => {
    const slow = board({ p2: { load: 'loading' } });
    const clock = fakeClock();
    expect(await exportPageCrop(slow.src, 'p2', 1500, 1600, { clock, paint: slow.paint })).toBeNull();
    expect(clock.now()).toBe(9500);
    expect(slow.loads).toEqual([]);
    const pages: Record<string, { page?: PageState; load?: PageLoad }> = { p3: { load: 'idle' } };
    const failing = board(pages);
    const clock2 = fakeClock();
    failing.whenLoading((id) => clock2.at(100, () => (pages[id]!.load = 'error')));
    expect(await exportPageCrop(failing.src, 'p3', 0, 1600, { clock: clock2, paint: failing.paint })).toBeNull();
    expect(clock2.now()).toBe(100);
  });
});

describe('export limits', () => {
  it.each([
    [{ width: 1600.4, height: 899.6 }, { width: 1600, height: 900 }],
    [{ width: 0.4, height: 10 }, null],
    [{ width: -5, height: 10 }, null],
    [{ width: Infinity, height: 10 }, null],
    [{ width: 8192, height: 4608 }, { width: 8192, height: 4608 }],
    [{ width: 8193, height: 10 }, null],
  ])('exportSize(%o) is %o', (size, want) => {
    expect(exportSize(size)).toEqual(want);
  });

  it('long sides are whole pixels within the limit; a square crop is held under the pixel limit', () => {
    expect([longSideOf(1600), longSideOf(0), longSideOf(Number.NaN), longSideOf(9000)]).toEqual([1600, null, null, null]);
    const side = cropLongSide({ w: 900, h: 900 }, 8192);
    expect(side * side).toBeLessThanOrEqual(EXPORT_MAX_PIXELS);
    expect(cropLongSide({ w: 1600, h: 900 }, 1600)).toBe(1600);
  });
});

describe('export guard', () => {
  it('a double click exports once; a press a second after the last export ends runs again', async () => {
    let t = 0;
    const g = new ExportGuard(() => t);
    let release: () => void = () => {};
    let runs = 0;
    const job = () => new Promise<string>((r) => ((runs += 1), (release = () => r('file'))));
    const first = g.run(job);
    t = 150;
    expect(await g.run(job)).toBeNull();
    expect(g.busy).toBe(true);
    t = 2000;
    release();
    expect(await first).toBe('file');
    t = 2900;
    expect(await g.run(job)).toBeNull();
    t = 3000;
    const third = g.run(job);
    release();
    expect(await third).toBe('file');
    expect(runs).toBe(2);
  });

  it('a failed export frees the guard and passes the failure on', async () => {
    let t = 0;
    const g = new ExportGuard(() => t);
    await expect(g.run(() => Promise.reject(new Error('x')))).rejects.toThrow('x');
    expect(g.busy).toBe(false);
    t = 1000;
    expect(await g.run(async () => 1)).toBe(1);
  });

  it('names the file by page position and language', () => {
    expect([exportFileName(3), exportFileName(3, 'EN')]).toEqual(['bang-trang-3.png', 'board-page-3.png']);
  });
});

describe('thumbnails encoded asynchronously', () => {
  it('an unloaded PDF page is drawn as a page holding only its background', () => {
    expect(thumbPage({ page: null, bgKey: 'bg:p7' })).toMatchObject({ bg: 'bg:p7', objects: new Map() });
    expect(thumbPage({ page: null, bgKey: null })).toBeNull();
    const loaded = newPage();
    expect(thumbPage({ page: loaded, bgKey: 'bg:p7' })).toBe(loaded);
  });

  function rig(draw: (job: ThumbJob) => Promise<string | null>) {
    const set: [string, string][] = [];
    const host: ThumbHost = {
      // Scheduled drawings never come due here; the test draws by hand.
      timers: { setTimeout: () => 0, clearTimeout: () => {} },
      now: () => 0,
      idle: (fn) => fn(),
      painter: { ready: () => true, draw },
      job: () => ({ page: newPage(), bgKey: null, ...thumbSize(undefined) }),
      requestBackground: () => {},
      hasPdfBackgroundWithoutThumb: () => false,
      stroking: () => false,
      setThumb: (id, url) => set.push([id, url]),
    };
    return { t: new Thumbs(host), set };
  }

  it('keeps an answer for an unchanged page and drops one that a change or disposal overtook', async () => {
    const answers: ((url: string) => void)[] = [];
    const { t, set } = rig(() => new Promise((r) => answers.push(r)));
    t.drawNow('p1');
    answers[0]!('data:image/png;a');
    await Promise.resolve();
    expect(set).toEqual([['p1', 'data:image/png;a']]);
    t.drawNow('p1');
    // The page changes while its picture is encoded: that picture is stale.
    t.schedule('p1');
    answers[1]!('data:image/png;stale');
    await Promise.resolve();
    t.drawNow('p1');
    answers[2]!('data:image/png;b');
    await Promise.resolve();
    t.drawNow('p2');
    t.dispose();
    answers[3]!('data:image/png;late');
    await Promise.resolve();
    expect(set).toEqual([
      ['p1', 'data:image/png;a'],
      ['p1', 'data:image/png;b'],
    ]);
  });
});
