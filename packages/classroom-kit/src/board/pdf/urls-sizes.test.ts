import { describe, expect, it } from 'vitest';
import { pdfPageKey, pdfPageOf } from './urls';
import { fullSize, pdfFullWidth, thumbSize } from './sizes';

describe('PDF page addresses', () => {
  it.each([
    ['page 3 of a signed address', 'https://s.test/f/a.pdf?sig=1&exp=2#pdf-page=3', { url: 'https://s.test/f/a.pdf?sig=1&exp=2', doc: 'https://s.test/f/a.pdf', page: 3 }],
    ['page 0', 'https://s.test/f/a.pdf#pdf-page=0', null],
    ['no number', 'https://s.test/f/a.pdf#pdf-page=', null],
    ['digits and a letter', 'https://s.test/f/a.pdf#pdf-page=3a', null],
    ['beyond a safe integer', 'https://s.test/f/a.pdf#pdf-page=90071992547409930', null],
    ['an address that does not parse', '/rel/a.pdf?sig=1#pdf-page=2', { url: '/rel/a.pdf?sig=1', doc: '/rel/a.pdf', page: 2 }],
  ])('%s', (_, url, want) => {
    expect(pdfPageOf(url)).toEqual(want);
  });

  it('two signings of the same file share one page key', () => {
    expect(pdfPageKey('https://s.test/f/a.pdf?sig=1#pdf-page=3')).toBe(pdfPageKey('https://s.test/f/a.pdf?sig=2&exp=9#pdf-page=3'));
    expect(pdfPageKey('https://s.test/f/a.pdf?sig=1#pdf-page=3')).not.toBe(pdfPageKey('https://s.test/f/b.pdf?sig=1#pdf-page=3'));
  });
});

describe('drawn sizes', () => {
  it.each([
    [1, 1920],
    [0.5, 1920],
    [1.5, 2880],
    [2, 3200],
    [3, 3200],
  ])('device pixel ratio %s: full width %s', (dpr, w) => {
    expect(pdfFullWidth(dpr)).toBe(w);
  });

  it.each([
    ['a 16:9 slide', 1600, 900, [1920, 1080]],
    ['a page wider than 16:9', 1000, 500, [1920, 960]],
    ['portrait A4 keeps the 16:9 pixel count, not the height', 595, 842, [1210, 1713]],
    ['a 4:3 slide', 1024, 768, [1662, 1247]],
    ['a strip taller than the longest side allows', 100, 2000, [204, 4096]],
  ])('%s at width 1920', (_, pw, ph, want) => {
    const s = fullSize(pw, ph, 1920);
    expect([s.width, s.height]).toEqual(want);
    expect(s.width * s.height).toBeLessThanOrEqual(1920 * 1080);
  });

  it.each([
    ['a slide', 1600, 900, [320, 180]],
    ['A4', 595, 842, [127, 180]],
    ['a sliver', 10000, 1, [320, 1]],
  ])('the thumbnail of %s fits 320 × 180', (_, pw, ph, want) => {
    const s = thumbSize(pw, ph);
    expect([s.width, s.height]).toEqual(want);
  });
});
