// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useCardThumb, type DrawPdfPage } from './card-thumb';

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
