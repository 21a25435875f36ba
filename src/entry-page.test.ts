// @vitest-environment jsdom
// The entry page as shipped, and its boot check run on fake timers.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const root = join(import.meta.dirname, '..');
const html = readFileSync(join(root, 'index.html'), 'utf8');
const checkSource = readFileSync(join(root, 'public/boot-check.js'), 'utf8');

type Clock = { now(): number; setTimeout(fn: () => void, ms: number): unknown };
type CheckWindow = {
  sessionStorage: Pick<Storage, 'getItem' | 'removeItem'>;
  location: { pathname: string; search: string; hash: string; reload(): void };
  history: { state: unknown; replaceState(state: unknown, unused: string, url: string): void };
  MutationObserver: typeof MutationObserver;
};
// The script's function, without its own call on the real page (window and document hidden).
const bootCheck = new Function('window', 'document', `${checkSource}\nreturn bootCheck;`)(undefined, undefined) as (
  win: CheckWindow,
  doc: Document,
  clock: Clock,
) => { resumed: boolean };

const NOW = 1_700_000_000_000;
const STYLE_NONCE = '__WEFT_STYLE_NONCE__';

function loadPage() {
  document.documentElement.innerHTML = new DOMParser().parseFromString(html, 'text/html').documentElement.innerHTML;
}

function fakeWindow(address = '/', storage: Partial<Storage> | 'broken' = {}) {
  const url = new URL(address, 'http://localhost');
  const store = new Map<string, string>(Object.entries(storage === 'broken' ? {} : (storage as Record<string, string>)));
  const replaced: string[] = [];
  const win: CheckWindow & { replaced: string[]; store: Map<string, string> } = {
    sessionStorage:
      storage === 'broken'
        ? {
            getItem: () => {
              throw new DOMException('denied', 'SecurityError');
            },
            removeItem: () => {},
          }
        : { getItem: (k) => store.get(k) ?? null, removeItem: (k) => void store.delete(k) },
    location: { pathname: url.pathname, search: url.search, hash: url.hash, reload: vi.fn() },
    history: { state: { key: 'k1' }, replaceState: vi.fn((_s, _u, to: string) => void replaced.push(to)) },
    MutationObserver,
    replaced,
    store,
  };
  return win;
}

const clock: Clock = { now: () => Date.now(), setTimeout: (fn, ms) => setTimeout(fn, ms) };

// The logo's animations as the script reads them: finite entry parts and the endless breathing.
function fakeAnimations() {
  const anim = (endTime: number) => ({ effect: { getComputedTiming: () => ({ endTime }) }, finish: vi.fn() });
  const entry = [anim(600), anim(1_000)];
  const breathing = anim(Number.POSITIVE_INFINITY);
  const svg = document.querySelector('#boot-cover svg')!;
  Object.assign(svg, { getAnimations: vi.fn(() => [...entry, breathing]) });
  return { entry, breathing };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  vi.setSystemTime(NOW);
  loadPage();
});
afterEach(() => vi.useRealTimers());

describe('the entry page', () => {
  it('holds the mount point, the cover, the hidden fallback, the no-script note and the boot check, in that order', () => {
    const page = new DOMParser().parseFromString(html, 'text/html');
    expect(page.title).toBe('Moravine Student');
    expect(page.querySelector('meta[name="robots"]')?.getAttribute('content')).toBe('noindex');
    expect(page.querySelector('meta[name="theme-color"]')?.getAttribute('content')).toBe('#F6F6FC');
    const order = [...page.body.children].map((el) => el.id || el.tagName.toLowerCase() + (el.getAttribute('src') ?? ''));
    expect(order.slice(0, 5)).toEqual(['app', 'boot-cover', 'boot-fallback', 'noscript', 'script/boot-check.js']);
    expect(page.getElementById('app')?.childNodes.length).toBe(0);

    const cover = page.getElementById('boot-cover')!;
    expect(cover.getAttribute('role')).toBe('status');
    expect(cover.getAttribute('aria-label')).toBe('Đang mở lớp học…');
    expect(cover.querySelector('svg')?.getAttribute('viewBox')).toBe('0 0 472 259');
    expect(cover.querySelector('p')?.textContent).toBe('Đang mở lớp học…');

    const fallback = page.getElementById('boot-fallback')!;
    expect(fallback.hidden).toBe(true);
    expect(fallback.querySelector('p')?.textContent).toBe('Chưa mở được lớp học — kiểm tra mạng rồi bấm Thử lại.');
    expect(fallback.querySelector('button')?.textContent).toBe('Thử lại');
    expect(page.querySelector('noscript')?.textContent).toContain('App Moravine cần bật JavaScript.');
  });

  it('passes a strict page policy: nonce on both style blocks, no style attributes, no inline script', () => {
    const page = new DOMParser().parseFromString(html, 'text/html');
    const styles = [...page.querySelectorAll('style')];
    expect(styles).toHaveLength(2);
    for (const s of styles) expect(s.getAttribute('nonce')).toBe(STYLE_NONCE);
    expect(page.querySelectorAll('[style]')).toHaveLength(0);
    for (const s of page.querySelectorAll('script')) expect(s.getAttribute('src')).toBeTruthy();
    expect(html).not.toMatch(/\son[a-z]+=/i);
  });

  it('gives every token of the cover a literal fallback', () => {
    const bare = [...html.matchAll(/var\((--[a-z0-9-]+)\)/g)].map((m) => m[1]);
    expect(bare).toEqual([]);
  });
});

describe('the boot check fallback', () => {
  it('after 15 s with nothing mounted: shows the fallback and removes the cover', () => {
    bootCheck(fakeWindow(), document, clock);
    vi.advanceTimersByTime(14_999);
    expect(document.getElementById('boot-cover')).not.toBeNull();
    expect(document.getElementById('boot-fallback')!.hidden).toBe(true);
    vi.advanceTimersByTime(1);
    expect(document.getElementById('boot-cover')).toBeNull();
    expect(document.getElementById('boot-fallback')!.hidden).toBe(false);
  });

  it.each([
    ['an element', () => document.getElementById('app')!.append(document.createElement('main')), false],
    ['only text', () => document.getElementById('app')!.append('…'), true],
  ])('with %s in #app at 15 s', (_what, fill, shows) => {
    bootCheck(fakeWindow(), document, clock);
    fill();
    vi.advanceTimersByTime(15_000);
    expect(document.getElementById('boot-fallback')!.hidden).toBe(!shows);
    expect(document.getElementById('boot-cover') === null).toBe(shows);
  });

  it('its button reloads the page', () => {
    const win = fakeWindow();
    bootCheck(win, document, clock);
    vi.advanceTimersByTime(15_000);
    document.querySelector<HTMLButtonElement>('#boot-fallback button')!.click();
    expect(win.location.reload).toHaveBeenCalledTimes(1);
  });

  it('hides again when the application mounts late', async () => {
    bootCheck(fakeWindow(), document, clock);
    vi.advanceTimersByTime(15_000);
    const app = document.getElementById('app')!;
    app.append('text first');
    await Promise.resolve();
    expect(document.getElementById('boot-fallback')!.hidden).toBe(false);
    app.append(document.createElement('main'));
    await Promise.resolve();
    expect(document.getElementById('boot-fallback')!.hidden).toBe(true);
  });
});

describe('the resume mark', () => {
  const KEY = 'moravine.boot-resume';
  const ago = (ms: number) => String(NOW - ms);

  it.each([
    ['a fresh session mark', '/', { [KEY]: ago(3_000) }, true],
    ['a fresh query mark', `/lop/7?boot-resume=${ago(3_000)}`, {}, true],
    ['an old session mark and a fresh query mark', `/?boot-resume=${ago(2_000)}`, { [KEY]: ago(20_000) }, true],
    ['a fresh session mark and an old query mark', `/?boot-resume=${ago(20_000)}`, { [KEY]: ago(2_000) }, true],
    ['a mark just 10 s old', '/', { [KEY]: ago(10_000) }, false],
    ['a mark from the future', '/', { [KEY]: ago(-5_000) }, false],
    ['a mark that is no number', '/?boot-resume=soon', { [KEY]: 'x' }, false],
    ['no mark', '/dang-nhap?a=1', {}, false],
  ])('%s: finishes the entry phase: %s', (_what, address, storage, finishes) => {
    const { entry, breathing } = fakeAnimations();
    const win = fakeWindow(address, storage);
    expect(bootCheck(win, document, clock).resumed).toBe(finishes);
    for (const a of entry) expect(a.finish).toHaveBeenCalledTimes(finishes ? 1 : 0);
    expect(breathing.finish).not.toHaveBeenCalled();
    // Read once: the session key is gone either way.
    expect(win.store.has(KEY)).toBe(false);
  });

  it.each([
    ['/lop/7?a=1&boot-resume=1&b=%20c+d#bang', '/lop/7?a=1&b=%20c+d#bang'],
    ['/?boot-resume=1', '/'],
    ['/j?boot-resume=1&boot-resume=2#x', '/j#x'],
    ['/j?boot%2Dresume=1&z', '/j?z'],
  ])('takes the query key out of %s, keeping the rest as it was', (address, after) => {
    const win = fakeWindow(address);
    bootCheck(win, document, clock);
    expect(win.replaced).toEqual([after]);
    expect(win.history.replaceState).toHaveBeenCalledWith({ key: 'k1' }, '', after);
  });

  it('leaves an address without the key alone', () => {
    const win = fakeWindow('/dang-nhap?boot-resumed=1#a');
    bootCheck(win, document, clock);
    expect(win.history.replaceState).not.toHaveBeenCalled();
  });

  it('with session storage refused still reads the query, and still watches for the fallback', () => {
    const { entry } = fakeAnimations();
    const win = fakeWindow(`/?boot-resume=${ago(1_000)}`, 'broken');
    expect(bootCheck(win, document, clock).resumed).toBe(true);
    expect(entry[0]!.finish).toHaveBeenCalled();
    vi.advanceTimersByTime(15_000);
    expect(document.getElementById('boot-fallback')!.hidden).toBe(false);
  });

  it('an engine without animation reading just skips the finishing', () => {
    const win = fakeWindow('/', { [KEY]: ago(1_000) });
    expect(() => bootCheck(win, document, clock)).not.toThrow();
  });
});
