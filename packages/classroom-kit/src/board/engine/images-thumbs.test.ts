import { describe, expect, it, vi } from 'vitest';
import { newPage } from '../model/types';
import { fakeClockTimers } from '../sync/fake-socket';
import { FakeBoard, initPage, stroke } from './fake-board';
import { flush, useBoardTestClock } from './fake-clock';
import { IMAGE_RETRY_MS, ImageStore, isMissingTile, type ImageStoreHost } from './images';
import { nearestFirst, thumbSize, Thumbs, type ThumbHost, type ThumbJob } from './thumbs';

useBoardTestClock();

function store(load: (url: string, thumb: boolean) => Promise<unknown>, released: ImageStoreHost['released'] = () => null) {
  const arrived: string[] = [];
  const failed: [string, boolean][] = [];
  let n = 0;
  const host: ImageStoreHost = {
    timers: fakeClockTimers,
    load,
    sourceOf: (key) => ({ once: `https://store/${key}?once`, again: () => `https://store/${key}?v${++n}` }),
    isPdfUrl: (url) => url.includes('#pdf-page='),
    released,
    ratioOfImage: (img) => (img as { w?: number; h?: number }).w! / (img as { h: number }).h,
    arrived: (key) => arrived.push(key),
    failed: (key, forGood) => failed.push([key, forGood]),
  };
  return { s: new ImageStore(host), arrived, failed };
}

describe('image store', () => {
  // A PDF page image shrunk to a thumbnail in the page cache: boards want it whole again, strips take it.
  it.each([
    ['a board', false, { image: null, loads: [['https://store/d.pdf#pdf-page=2', false]] }],
    ['a page strip', true, { image: 'small', loads: [] }],
  ])('a shrunk PDF page drawn by %s', async (_, thumb, want) => {
    const loads: [string, boolean][] = [];
    const { s } = store(
      (url, t) => (loads.push([url, t]), Promise.resolve({ w: 16, h: 9, state: loads.length === 1 ? 'small' : 'hot' })),
      (img, forThumb) => ((img as { state: string }).state === 'small' && !forThumb ? 'https://store/d.pdf#pdf-page=2' : null),
    );
    // A key whose address is a PDF page.
    const key = 'd.pdf#pdf-page=2';
    s.lookup(key);
    await flush();
    loads.length = 0;
    const got = s.lookup(key, thumb) as { state: string } | null;
    expect({ image: got?.state ?? null, loads }).toEqual(want);
  });

  it('a URL that keeps failing is retried after 3, 6 and 9 s and the fourth failure shows the missing-image tile', async () => {
    const urls: string[] = [];
    const { s, failed } = store((url) => (urls.push(url), Promise.reject(new Error('404'))));
    s.setMissingImageLabel('Image gone');
    const draw = () => s.lookup('img-1');
    draw();
    for (const wait of [1, 2, 3]) {
      await flush();
      expect(draw()).toBeNull();
      await vi.advanceTimersByTimeAsync(IMAGE_RETRY_MS * wait);
      draw();
    }
    await flush();
    expect(urls).toEqual(['https://store/img-1?once', 'https://store/img-1?v1', 'https://store/img-1?v2', 'https://store/img-1?v3']);
    expect(failed).toEqual([
      ['img-1', false],
      ['img-1', false],
      ['img-1', false],
      ['img-1', true],
    ]);
    const tile = draw();
    expect(isMissingTile(tile) && tile.label).toBe('Image gone');
  });

  it('a thumbnail arriving after the full image never replaces it', async () => {
    let release!: (v: unknown) => void;
    const { s } = store((_, thumb) => (thumb ? new Promise((r) => (release = r)) : Promise.resolve({ full: true, w: 4, h: 3 })));
    void s.loadThumb('bg:p1');
    s.lookup('bg:p1');
    await flush();
    release({ full: false, w: 4, h: 3 });
    await flush();
    expect(s.lookup('bg:p1')).toMatchObject({ full: true });
    expect(s.ratioOf('bg:p1')).toBe(1.333);
  });

  it('the viewed page waits for its images, at most the limit', async () => {
    const { s } = store(() => new Promise(() => {}));
    let ready = false;
    void s.waitFor(['a', 'b'], 8000).then(() => (ready = true));
    await vi.advanceTimersByTimeAsync(7999);
    expect(ready).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(ready).toBe(true);
  });
});

describe('page backgrounds in the engine', () => {
  it('a signed background URL serves one load; the retry asks for a fresh one', async () => {
    const urls: string[] = [];
    const b = new FakeBoard({
      viewer: { id: 'u-gv', isTeacher: true },
      initPages: [initPage('p1', 0, { backgroundUrl: 'https://store/bg?sig=1', backgroundAssetId: 'asset-bg' })],
      engine: {
        pageImageWaitMs: 10,
        backgroundUrl: (pageId, assetId) => `https://store/${pageId}/${assetId}?sig=fresh`,
        loadImage: (url) => (urls.push(url), urls.length === 1 ? Promise.reject(new Error('expired')) : Promise.resolve({ width: 16, height: 9 })),
      },
    });
    b.engine.bind();
    await b.online(flush);
    await flush();
    await vi.advanceTimersByTimeAsync(IMAGE_RETRY_MS);
    expect(b.engine.imageLookup('bg:p1')).toBeNull();
    await flush();
    expect(urls).toEqual(['https://store/bg?sig=1', 'https://store/p1/asset-bg?sig=fresh']);
    expect(b.engine.imageLookup('bg:p1')).toEqual({ width: 16, height: 9 });
  });
});

describe('thumbnails', () => {
  function rig(stroking: () => boolean = () => false) {
    const drawn: number[] = [];
    const host: ThumbHost = {
      timers: fakeClockTimers,
      now: () => Date.now(),
      idle: (fn) => fn(),
      painter: { ready: () => true, draw: () => (drawn.push(Date.now()), `data:${drawn.length}`) },
      job: (): ThumbJob => ({ page: newPage(), bgKey: null, ...thumbSize(undefined) }),
      requestBackground: () => {},
      hasPdfBackgroundWithoutThumb: () => false,
      stroking: () => stroking(),
      setThumb: () => {},
    };
    return { t: new Thumbs(host), drawn };
  }

  it('a page written on without pause gets a new thumbnail every 2 to 4 s', async () => {
    const { t, drawn } = rig();
    const start = Date.now();
    for (let ms = 0; ms < 12000; ms += 100) {
      t.schedule('p1');
      await vi.advanceTimersByTimeAsync(100);
    }
    const gaps = drawn.map((at, i) => at - (i === 0 ? start : drawn[i - 1]!));
    expect(drawn.length).toBeGreaterThanOrEqual(3);
    for (const g of gaps) expect(g).toBeGreaterThanOrEqual(2000), expect(g).toBeLessThanOrEqual(4000);
  });

  it('never draws during a stroke: the drawing waits for the pen to lift', async () => {
    let down = true;
    const { t, drawn } = rig(() => down);
    t.schedule('p1');
    await vi.advanceTimersByTimeAsync(6000);
    expect(drawn).toEqual([]);
    down = false;
    await vi.advanceTimersByTimeAsync(250);
    expect(drawn).toHaveLength(1);
  });

  it.each([
    [undefined, { width: 160, height: 90, cropWidth: 1600 }],
    [16 / 9, { width: 160, height: 90, cropWidth: 1600 }],
    [0.707, { width: 127, height: 180, cropWidth: 636.3 }],
  ])('size for a background ratio of %s', (r, want) => {
    const s = thumbSize(r);
    expect({ ...s, cropWidth: Math.round(s.cropWidth * 10) / 10 }).toEqual(want);
  });

  it('early thumbnails around page 12 come nearest first: 13, 11, 14, 10, 15, 9, 16, 8', () => {
    const pages = Array.from({ length: 30 }, (_, i) => i + 1);
    expect(nearestFirst(pages, 11).slice(1, 9)).toEqual([13, 11, 14, 10, 15, 9, 16, 8]);
  });

  it('a PDF material tab opened at page 12 loads those small renderings two at a time', async () => {
    const initPages = Array.from({ length: 20 }, (_, i) => initPage(`p${i + 1}`, i, { backgroundUrl: `https://store/doc.pdf#pdf-page=${i + 1}` }));
    const loads: string[] = [];
    const pending: (() => void)[] = [];
    const b = new FakeBoard({
      viewer: { id: 'u-gv', isTeacher: true },
      initPages,
      currentPageId: 'p12',
      engine: {
        pageImageWaitMs: 10,
        loadImage: (url, hint) => {
          if (hint === 'thumb') loads.push(url.replace(/.*=/, ''));
          return new Promise((r) => pending.push(() => r({ width: 4, height: 3 })));
        },
      },
    });
    b.engine.bind();
    await b.online(flush);
    await flush();
    expect(loads).toEqual(['13', '11']);
    pending.splice(0).forEach((f) => f());
    await flush();
    expect(loads).toEqual(['13', '11', '14', '10']);
    for (let i = 0; i < 3; i++) {
      pending.splice(0).forEach((f) => f());
      await flush();
    }
    expect(loads).toEqual(['13', '11', '14', '10', '15', '9', '16', '8']);
  });

  it('the engine draws a changed page\u2019s thumbnail into the strip after the pause', async () => {
    const b = new FakeBoard({
      viewer: { id: 'u-gv', isTeacher: true },
      engine: { idle: (fn) => fn(), thumbPainter: { ready: () => false, draw: (j) => `data:${j.page?.objects.size}` } },
    });
    b.engine.bind();
    await b.online(flush);
    await flush();
    b.engine.addObject('p1', stroke('s1'));
    await vi.advanceTimersByTimeAsync(2000);
    expect(b.engine.pageInfo('p1')!.thumb).toBe('data:1');
  });
});
