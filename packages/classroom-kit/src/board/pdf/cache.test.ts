import { describe, expect, it } from 'vitest';
import { CLEARED, NO_OPENER, PDF_PAGES_MAX, PDF_SMALL_MAX, PdfPageCache, type PdfCanvas } from './cache';
import { fakePdf, type FakeDoc, type FakePdf } from './fake-pdf';

const DOC = 'https://store.test/m/lesson.pdf';
const page = (n: number, sig = 'a') => `${DOC}?sig=${sig}#pdf-page=${n}`;

function rig(docOf: (url: string) => FakeDoc | null = () => ({ pages: 200 })) {
  const f = fakePdf(docOf);
  const cache = new PdfPageCache(f.env);
  cache.setOpener(f.open);
  return { f, cache };
}

const turn = () => new Promise<void>((r) => setImmediate(r));

/** Lets the cache work, granting idle moments, until `done` holds. */
async function workUntil(f: FakePdf, done: () => boolean): Promise<void> {
  for (let i = 0; i < 5000; i++) {
    if (done()) return;
    f.runIdle();
    await turn();
  }
  throw new Error('the cache never got there');
}

const drawnPages = (f: FakePdf) => f.drawn.map((d) => Number(d.split('#').pop()));

describe('the order of drawing', () => {
  it('pages 5, 6, 7 asked urgently at once draw 7, 6, 5, one at a time; the page after 7 follows when idle', async () => {
    const { f, cache } = rig();
    const asked = [5, 6, 7].map((n) => cache.render(page(n)));
    await Promise.all(asked);
    expect(drawnPages(f)).toEqual([7, 6, 5]);
    expect(cache.state(await asked[1]!)).toBe('hot');
    await workUntil(f, () => f.drawn.length === 4);
    expect(drawnPages(f)).toEqual([7, 6, 5, 8]);
    expect(f.maxAtOnce).toBe(1);
    expect(cache.counts().jobs).toBe(0);
  });

  it('work that is not urgent waits for an idle moment, earliest first; an urgent ask of it takes it at once', async () => {
    const { f, cache } = rig();
    cache.prefetch(page(3));
    const two = cache.render(page(2), { background: true });
    await turn();
    expect(f.drawn).toEqual([]);
    const urgent = cache.render(page(2));
    expect(await urgent).toBe(await two);
    expect(drawnPages(f)).toEqual([2]);
    await workUntil(f, () => f.drawn.length >= 2);
    expect(drawnPages(f)[1]).toBe(3);
  });

  it('repeated asks share one job, and a thumbnail ask shares a full job in flight', async () => {
    const { f, cache } = rig();
    const [a, b, c] = await Promise.all([cache.render(page(4)), cache.render(page(4, 'b')), cache.render(page(4), { thumb: true })]);
    expect(a).toBe(b);
    expect(a).toBe(c);
    expect(drawnPages(f)).toEqual([4]);
    expect(f.opened).toHaveLength(1);
  });
});

describe('the bounds', () => {
  it('the 7th full image shrinks the least recently used one in place to 320 × 180; no more than six are ever held', async () => {
    const { f, cache } = rig();
    const first = await cache.render(page(1));
    expect([first.width, first.height]).toEqual([1920, 1080]);
    for (let n = 2; n <= 9; n++) {
      await cache.render(page(n * 10));
      expect(cache.counts().full).toBeLessThanOrEqual(PDF_PAGES_MAX);
    }
    expect(cache.state(first)).toBe('small');
    expect([first.width, first.height]).toEqual([320, 180]);
    expect(cache.counts().pixelBytes).toBe((6 * 1920 * 1080 + 3 * 320 * 180) * 4);
    expect(cache.imageUrl(first)).toBe(page(1));
    expect(await cache.render(page(1), { thumb: true })).toBe(first);
    expect(f.drawn).toHaveLength(9);
  });

  it('thumbnails stay within 160; the oldest is released to 0 × 0', async () => {
    const { f, cache } = rig(() => ({ pages: 400 }));
    const thumbs: PdfCanvas[] = [];
    for (let n = 1; n <= PDF_SMALL_MAX + 5; n++) {
      const t = cache.render(page(n), { thumb: true });
      await workUntil(f, () => f.drawn.length === n);
      thumbs.push(await t);
      expect(cache.counts().small).toBeLessThanOrEqual(PDF_SMALL_MAX);
    }
    expect(thumbs.slice(0, 5).map((t) => cache.state(t))).toEqual(['gone', 'gone', 'gone', 'gone', 'gone']);
    expect(cache.state(thumbs[5]!)).toBe('small');
    expect([thumbs[5]!.width, thumbs[5]!.height]).toEqual([320, 180]);
  });

  it('with a fourth document the least recently used idle one is closed, never one still drawing', async () => {
    const { f, cache } = rig();
    const doc = (d: number, n = 1) => `https://store.test/m/d${d}.pdf?sig=x#pdf-page=${n}`;
    await cache.render(doc(1));
    await cache.render(doc(2));
    await cache.render(doc(3));
    await cache.render(doc(4));
    expect(f.destroyed).toEqual(['https://store.test/m/d1.pdf?sig=x']);
    expect(cache.counts().docs).toBe(3);

    // d2 is still opening for a job when d5 opens: d3 goes instead.
    let letGo!: () => void;
    const held = new Promise<void>((r) => (letGo = r));
    const slow = rig();
    slow.cache.setOpener(async (url) => {
      if (url.includes('d2')) await held;
      return slow.f.open(url);
    });
    const bare = (d: number) => doc(d).split('#')[0]!;
    await slow.cache.info(bare(1));
    const drawing = slow.cache.render(doc(2));
    await turn();
    await slow.cache.info(bare(3));
    await slow.cache.info(bare(4));
    expect(slow.f.destroyed).toEqual([bare(1)]);
    await slow.cache.info(bare(5));
    expect(slow.f.destroyed).toEqual([bare(1), bare(3)]);
    letGo();
    await drawing;
    expect(slow.f.destroyed).toEqual([bare(1), bare(3)]);
  });
});

describe('failures', () => {
  it('a document opened with an expired address is reopened once with the newer one', async () => {
    const { f, cache } = rig((url) => ({ pages: 5, expired: url.endsWith('sig=old') }));
    await cache.info(`${DOC}?sig=old`).catch(() => {});
    expect(f.opened).toEqual([`${DOC}?sig=old`]);
    const image = await cache.render(page(2, 'new'));
    expect(cache.state(image)).toBe('hot');
    expect(f.opened).toEqual([`${DOC}?sig=old`, `${DOC}?sig=new`]);
    expect(f.destroyed).toEqual([`${DOC}?sig=old`]);
  });

  it('a waiting job asked again with a newly signed address draws with the newer one', async () => {
    const { f, cache } = rig((url) => ({ pages: 5, expired: url.endsWith('sig=old') }));
    await cache.info(`${DOC}?sig=old`).catch(() => {});
    cache.prefetch(page(2, 'old'));
    const image = await cache.render(page(2, 'new'));
    expect(cache.imageUrl(image)).toBe(page(2, 'new'));
    expect(f.opened).toEqual([`${DOC}?sig=old`, `${DOC}?sig=new`]);
  });

  it.each([
    ['a page past the end', page(9, 'new'), 'pdf-page', 1],
    ['an address still refused after one reopen', `https://store.test/m/gone.pdf?sig=new#pdf-page=1`, 'Unexpected server response (403)', 2],
  ])('%s fails without more tries', async (_, url, message, opens) => {
    const { f, cache } = rig((u) => ({ pages: 5, expired: u.includes('gone') }));
    if (url.includes('gone')) await cache.info('https://store.test/m/gone.pdf?sig=old').catch(() => {});
    else await cache.info(`${DOC}?sig=old`);
    const before = f.opened.length;
    await expect(cache.render(url)).rejects.toThrow(message);
    expect(f.opened.length - before).toBe(opens - 1);
  });

  it('a document that can read no more of its file is opened again by the next ask', async () => {
    const { f, cache } = rig(() => ({ pages: 3, broken: f.opened.length === 1 }));
    await expect(cache.render(page(1))).rejects.toThrow('pdf: 403');
    await expect(cache.render(page(1))).resolves.toBeTruthy();
    expect(f.opened).toEqual([`${DOC}?sig=a`, `${DOC}?sig=a`]);
    expect(f.destroyed).toEqual([`${DOC}?sig=a`]);
  });

  it('a failed open is not kept: the next ask opens again', async () => {
    const { f, cache } = rig();
    f.failOpens = 1;
    await expect(cache.render(page(1))).rejects.toThrow('network');
    await expect(cache.render(page(1))).resolves.toBeTruthy();
    expect(f.opened).toHaveLength(2);
  });

  it.each([
    ['not a PDF page', 'https://store.test/a.png', 'pdf'],
    ['no opener', page(1), NO_OPENER],
  ])('%s fails', async (_, url, message) => {
    const f = fakePdf(() => ({ pages: 1 }));
    const cache = new PdfPageCache(f.env);
    await expect(cache.render(url)).rejects.toThrow(message);
  });

  it('clearing fails waiting jobs, releases every image and closes the documents', async () => {
    const { f, cache } = rig();
    const held = await cache.render(page(1));
    const waiting = cache.render(page(2), { background: true });
    cache.clear();
    await expect(waiting).rejects.toThrow(CLEARED);
    expect(cache.state(held)).toBe('gone');
    await turn();
    expect(f.destroyed).toEqual([`${DOC}?sig=a`]);
    expect(cache.counts()).toEqual({ docs: 0, full: 0, small: 0, jobs: 0, pixelBytes: 0 });
  });
});

describe('document facts', () => {
  it.each([
    ['a slide', { width: 1600, height: 900 }, 16 / 9],
    ['an A4 page', { width: 595, height: 842 }, 595 / 842],
    ['an empty viewport', { width: 0, height: 0 }, 16 / 9],
  ])('%s: the page count and the ratio of page 1, without drawing', async (_, size, ratio) => {
    const { f, cache } = rig(() => ({ pages: 12, size: () => size }));
    expect(await cache.info(DOC)).toEqual({ pages: 12, ratio });
    expect(f.drawn).toEqual([]);
  });

  it('a portrait A4 page is drawn 1210 × 1713', async () => {
    const { cache } = rig(() => ({ pages: 1, size: () => ({ width: 595, height: 842 }) }));
    const image = await cache.render(page(1));
    expect([image.width, image.height]).toEqual([1210, 1713]);
  });
});
