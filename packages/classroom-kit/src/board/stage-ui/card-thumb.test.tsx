// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LINK_THUMB_RETRY_MS, useCardThumb, useLinkThumb, type DrawPdfPage } from './card-thumb';

const made: string[] = [];
const revoked: string[] = [];
beforeEach(() => {
  made.length = 0;
  revoked.length = 0;
  let n = 0;
  vi.stubGlobal('URL', Object.assign(globalThis.URL, {
    createObjectURL: () => {
      const u = `blob:card-${++n}`;
      made.push(u);
      return u;
    },
    revokeObjectURL: (u: string) => void revoked.push(u),
  }));
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const settle = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });

function mount(draw: DrawPdfPage) {
  const seen: (string | null)[] = [];
  function Card({ url }: { url: string | null }) {
    seen.push(useCardThumb(url, draw));
    return null;
  }
  const view = render(<Card url={null} />);
  return { seen, show: (url: string | null) => view.rerender(<Card url={url} />), unmount: () => view.unmount() };
}

const PAGE_3 = 'https://files.example/deck.pdf?sig=a#pdf-page=3';
const PAGE_3_RESIGNED = 'https://files.example/deck.pdf?sig=b#pdf-page=3';
const PAGE_4 = 'https://files.example/deck.pdf?sig=b#pdf-page=4';

describe('a slide card’s picture', () => {
  it('shows a picture address as it is, with nothing drawn', async () => {
    const draw = vi.fn<DrawPdfPage>();
    const c = mount(draw);
    c.show('https://files.example/slide.png');
    await settle();
    expect([c.seen.at(-1), draw.mock.calls.length]).toEqual(['https://files.example/slide.png', 0]);
  });

  it('draws a PDF page once at 320 px, keeps it through a re-signed address, and revokes it when the page changes and when the card goes', async () => {
    const draw = vi.fn<DrawPdfPage>(async () => new Blob(['png']));
    const c = mount(draw);
    c.show(PAGE_3);
    expect(c.seen.at(-1)).toBeNull();
    await settle();
    expect([c.seen.at(-1), draw.mock.calls]).toEqual(['blob:card-1', [[PAGE_3, 320]]]);
    c.show(PAGE_3_RESIGNED);
    await settle();
    expect([c.seen.at(-1), draw.mock.calls.length, revoked]).toEqual(['blob:card-1', 1, []]);
    c.show(PAGE_4);
    await settle();
    expect([c.seen.at(-1), revoked]).toEqual(['blob:card-2', ['blob:card-1']]);
    c.unmount();
    expect(revoked).toEqual(['blob:card-1', 'blob:card-2']);
  });

  it('a page that cannot be drawn leaves no picture', async () => {
    const c = mount(async () => Promise.reject(new Error('pdf-page')));
    c.show(PAGE_3);
    await settle();
    expect([c.seen.at(-1), made]).toEqual([null, []]);
  });

  it('a drawing that ends after the page changed is not shown and makes no address', async () => {
    let finish: (b: Blob) => void = () => {};
    const draws: string[] = [];
    const c = mount((url) => {
      draws.push(url);
      return url === PAGE_3 ? new Promise((ok) => (finish = ok)) : Promise.resolve(new Blob(['4']));
    });
    c.show(PAGE_3);
    c.show(PAGE_4);
    await settle();
    finish(new Blob(['3']));
    await settle();
    expect([c.seen.at(-1), made, draws]).toEqual(['blob:card-1', ['blob:card-1'], [PAGE_3, PAGE_4]]);
  });
});

describe('a solution page’s slide picture', () => {
  function mountLink(ask: (pageId: string) => Promise<string | null>) {
    const seen: (string | null)[] = [];
    function Card({ pageId, known }: { pageId: string | null; known: string | null }) {
      seen.push(useLinkThumb(pageId, known, ask));
      return null;
    }
    const view = render(<Card pageId={null} known={null} />);
    return { seen, show: (pageId: string | null, known: string | null = null) => view.rerender(<Card pageId={pageId} known={known} />) };
  }

  it.each<[string, (string | null)[], string | null, number]>([
    ['the link knows its picture: nothing is asked', [], 'https://files.example/s3.png', 0],
    ['the first answer has it', ['https://files.example/p1.png'], 'https://files.example/p1.png', 1],
    ['the first answer is empty: asked once more after 2 s', [null, 'https://files.example/p1.png'], 'https://files.example/p1.png', 2],
    ['both answers empty: no picture, no third ask', [null, null, 'https://files.example/late.png'], null, 2],
  ])('%s', async (_name, answers, want, asks) => {
    vi.useFakeTimers();
    try {
      const ask = vi.fn(async () => answers.shift() ?? null);
      const c = mountLink(ask);
      c.show('p1', want && asks === 0 ? want : null);
      await settle();
      await act(async () => void (await vi.advanceTimersByTimeAsync(LINK_THUMB_RETRY_MS * 3)));
      expect([c.seen.at(-1), ask.mock.calls.length]).toEqual([want, asks]);
    } finally {
      vi.useRealTimers();
    }
  });

  it('an answer for a page no longer shown is dropped', async () => {
    let answer: (u: string | null) => void = () => {};
    const c = mountLink((pageId) => (pageId === 'p1' ? new Promise((ok) => (answer = ok)) : Promise.resolve('https://files.example/p2.png')));
    c.show('p1');
    c.show('p2');
    await settle();
    answer('https://files.example/p1.png');
    await settle();
    expect(c.seen.at(-1)).toBe('https://files.example/p2.png');
  });
});
