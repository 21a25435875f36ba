// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { PdfView, type PdfViewSource } from './PdfView';
import { pdfViewCanvasSize } from './pdf-view-size';

// Intersection observers the test drives: it says which pages are near.
class FakeObserver {
  static all: FakeObserver[] = [];
  el: Element | null = null;
  constructor(private readonly cb: (e: { isIntersecting: boolean }[]) => void) {
    FakeObserver.all.push(this);
  }
  observe(el: Element) {
    this.el = el;
  }
  disconnect() {
    FakeObserver.all = FakeObserver.all.filter((o) => o !== this);
  }
  static near(pages: number[]) {
    for (const o of FakeObserver.all) o.cb([{ isIntersecting: pages.includes(Number((o.el as HTMLElement).dataset.page)) }]);
  }
}

const image = { width: 1920, height: 1080 } as unknown as HTMLCanvasElement;

function source(over: Partial<PdfViewSource> = {}) {
  const render = vi.fn(async (url: string) => {
    if (url.endsWith('=13')) throw new Error('pdf-page');
    return image;
  });
  return { info: vi.fn(async () => ({ pages: 40, ratio: 16 / 9 })), ...over, render };
}

const drawnPages = (s: ReturnType<typeof source>) => s.render.mock.calls.map(([u]: [string]) => Number(u.split('=').pop()));
// The list paints before its pages' effects hand their boxes to the observers.
const pagesWatched = (n: number) => waitFor(() => expect(FakeObserver.all.filter((o) => o.el)).toHaveLength(n));
const canvasOf = (n: number) => document.querySelector(`[data-page="${n}"] canvas`) as HTMLCanvasElement;

beforeEach(() => {
  vi.stubGlobal('IntersectionObserver', FakeObserver);
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue({ drawImage() {} } as never);
  vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(800);
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  FakeObserver.all = [];
});

describe('the review PDF view', () => {
  it.each([
    ['the file cannot be opened', async () => Promise.reject(new Error('403'))],
    ['the file has no pages', async () => ({ pages: 0, ratio: 1 })],
  ])('%s: the no-preview text after the preparing one', async (_, info) => {
    let open!: () => void;
    const gate = new Promise<void>((r) => (open = r));
    render(<PdfView url="https://s.test/a.pdf?sig=1" source={source({ info: () => gate.then(info) })} />);
    expect(screen.getByRole('status').textContent).toContain('Đang chuẩn bị…');
    await act(async () => open());
    await screen.findByText('Chưa xem trước được tệp này.');
  });

  it('of 40 pages draws only those near the scrolled area, and releases those that leave it', async () => {
    const s = source();
    render(<PdfView url="https://s.test/a.pdf?sig=1" source={s} />);
    await screen.findByText((_, el) => el?.getAttribute('data-pages') === '40');
    await pagesWatched(40);
    expect(document.querySelectorAll('.pdf-view-page')).toHaveLength(40);
    await act(async () => FakeObserver.near([1, 2]));
    await waitFor(() => expect(drawnPages(s)).toEqual([1, 2]));
    expect([canvasOf(1).width, canvasOf(1).height]).toEqual([800, 450]);

    await act(async () => FakeObserver.near([12, 13]));
    await waitFor(() => expect(drawnPages(s)).toEqual([1, 2, 12, 13]));
    expect([canvasOf(1).width, canvasOf(1).height]).toEqual([0, 0]);
    expect(document.querySelector('[data-page="13"]')?.textContent).toBe('Chưa hiện được trang này — mở lại mục để thử lại.');
    expect(document.querySelector('[data-page="12"]')?.getAttribute('data-state')).toBe('drawn');
  });

  it('a re-signed address keeps the list and redraws the near pages from the cache', async () => {
    const s = source();
    const { rerender } = render(<PdfView url="https://s.test/a.pdf?sig=1" source={s} />);
    await screen.findByText((_, el) => el?.getAttribute('data-pages') === '40');
    await pagesWatched(40);
    const asked = () => s.render.mock.calls.map(([u]: [string]) => u);
    await act(async () => FakeObserver.near([3]));
    // The cache takes its first job on a later turn: wait for it rather than for a turn.
    await waitFor(() => expect(asked()).toEqual(['https://s.test/a.pdf?sig=1#pdf-page=3']));
    rerender(<PdfView url="https://s.test/a.pdf?sig=2" source={s} />);
    await waitFor(() => expect(asked()).toEqual(['https://s.test/a.pdf?sig=1#pdf-page=3', 'https://s.test/a.pdf?sig=2#pdf-page=3']));
    expect(s.info).toHaveBeenCalledTimes(1);
  });
});

describe('the on-screen size of a page', () => {
  it.each([
    ['the box width at density 1', 800, 1, { width: 1920, height: 1080 }, { width: 800, height: 450 }],
    ['twice the box at density 3', 800, 3, { width: 1920, height: 1080 }, { width: 1600, height: 900 }],
    ['never wider than the image', 1200, 2, { width: 1920, height: 1080 }, { width: 1920, height: 1080 }],
    ['a portrait page', 600, 1, { width: 1210, height: 1713 }, { width: 600, height: 849 }],
    ['a released image', 600, 1, { width: 0, height: 0 }, { width: 0, height: 0 }],
  ])('%s', (_, box, dpr, img, want) => {
    expect(pdfViewCanvasSize(box, dpr, img)).toEqual(want);
  });
});
