// @vitest-environment jsdom
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render } from '@testing-library/react';
import { StrictMode } from 'react';
import { setPageBootCover, type BootCover } from '../logic/boot-cover';
import { timerBootCover } from '../logic/boot-cover-fake';
import { BrandWait, BRAND_WAIT_URL, warmBrandWait, type BrandWaitSize } from './brand-wait';

let cover: BootCover;
// Each test starts long after the last one left the screen.
let epoch = 0;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  vi.setSystemTime((epoch += 1_000_000));
  cover = timerBootCover({ stays: true }).cover;
  setPageBootCover(cover);
});

afterEach(() => {
  cleanup();
  setPageBootCover(null);
  vi.useRealTimers();
});

const strict = (ui: React.ReactNode) => render(<StrictMode>{ui}</StrictMode>);
const stateOf = (view: ReturnType<typeof render>) => view.container.querySelector('img')!.getAttribute('data-state');

describe('BrandWait', () => {
  it.each<BrandWaitSize>(['sm', 'md', 'lg'])('draws the boot loader drawing at size %s', (size) => {
    const img = strict(<BrandWait size={size} />).container.querySelector('img')!;
    expect(img.getAttribute('data-size')).toBe(size);
    expect(img.getAttribute('src')).toBe(BRAND_WAIT_URL);
    expect(BRAND_WAIT_URL).toMatch(/brand-loader-wait.*\.svg/);
    expect([img.getAttribute('width'), img.getAttribute('height')]).toEqual(['472', '259']);
  });

  it('fades in, unless another one left the screen less than a second before', () => {
    const first = strict(<BrandWait />);
    // A strict-mode remount is not a leaving: a second one right away still fades.
    expect(stateOf(strict(<BrandWait />))).toBe('fading');
    expect(stateOf(first)).toBe('fading');
    cleanup();
    vi.advanceTimersByTime(999);
    expect(stateOf(strict(<BrandWait />))).toBe('shown');
    cleanup();
    vi.advanceTimersByTime(1_000);
    expect(stateOf(strict(<BrandWait />))).toBe('fading');
  });

  it.each([
    [true, 1],
    [false, 0],
  ])('with holdBoot %s holds the cover %i time(s) while up', (holdBoot, holds) => {
    const view = strict(<BrandWait holdBoot={holdBoot} />);
    expect(cover.snapshot().holds).toBe(holds);
    view.unmount();
    expect(cover.snapshot().holds).toBe(0);
  });

  it('is stored once: the page root copy is the same file', () => {
    const root = join(import.meta.dirname, '../../../..');
    const kit = readFileSync(join(import.meta.dirname, 'brand-loader-wait.svg'));
    expect(readFileSync(join(root, 'public/brand-loader-wait.svg')).equals(kit)).toBe(true);
  });
});

describe('warmBrandWait', () => {
  class FakeImage {
    static loaded: string[] = [];
    set src(v: string) {
      FakeImage.loaded.push(v);
    }
  }
  beforeEach(() => void (FakeImage.loaded = []));

  it('loads the drawing once per page, when idle, at most 5 s late', () => {
    const idle = vi.fn();
    const win = { setTimeout: vi.fn(), requestIdleCallback: idle, Image: FakeImage } as unknown as Window;
    warmBrandWait(win);
    warmBrandWait(win);
    expect(idle).toHaveBeenCalledTimes(1);
    expect(idle.mock.calls[0]![1]).toEqual({ timeout: 5_000 });
    expect(FakeImage.loaded).toEqual([]);
    idle.mock.calls[0]![0]();
    expect(FakeImage.loaded).toEqual([BRAND_WAIT_URL]);
  });

  it('without idle callbacks waits 2 s', () => {
    const win = { setTimeout: (fn: () => void, ms: number) => setTimeout(fn, ms), Image: FakeImage } as unknown as Window;
    warmBrandWait(win);
    vi.advanceTimersByTime(1_999);
    expect(FakeImage.loaded).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(FakeImage.loaded).toEqual([BRAND_WAIT_URL]);
  });
});
