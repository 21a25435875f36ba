// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render } from '@testing-library/react';
import { useRef } from 'react';
import { useWallSnap } from './wall-snap';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function Strip({ tiles, on = true, out = false }: { tiles: number; on?: boolean; out?: boolean }) {
  const ref = useRef<HTMLDivElement>(null);
  useWallSnap(ref, on);
  return (
    <div ref={ref} data-testid="strip">
      {out ? <div data-out data-testid="out" /> : null}
      {Array.from({ length: tiles }, (_, i) => (
        <div key={i} data-tile />
      ))}
    </div>
  );
}

function mount(tiles: number, out = false) {
  // jsdom has no layout; the sizes must be there before the hook's first
  // measure, so they come from the prototype.
  const proto = HTMLElement.prototype;
  const real = proto.getBoundingClientRect;
  vi.spyOn(proto, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
    if (this.hasAttribute('data-out')) return { x: 0, y: 0, left: 0, top: 0, right: 900, bottom: 500, width: 900, height: 500, toJSON: () => ({}) };
    if (this.hasAttribute('data-tile')) return { x: 0, y: 0, left: 0, top: 0, right: 320, bottom: 180, width: 320, height: 180, toJSON: () => ({}) };
    return real.call(this);
  });
  vi.spyOn(proto, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return this.dataset.testid === 'strip' ? 600 : 0;
  });
  vi.spyOn(proto, 'scrollHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return this.dataset.testid === 'strip' ? tiles * 188 : 0;
  });
  return render(<Strip tiles={tiles} out={out} />);
}

describe('useWallSnap (vertical strip)', () => {
  it('publishes a row height that fits a whole number of 16:9 tiles', () => {
    const { getByTestId } = mount(6);
    const strip = getByTestId('strip');
    // 320 px wide tiles are 180 tall: 600 px hold three rows (no gap set).
    expect(strip.getAttribute('data-snap')).toBe('y');
    expect(strip.style.getPropertyValue('--wall-row')).toBe('200px');
  });

  it('scrolls one tile per wheel gesture once 24 px gathered, then rests for a moment', () => {
    const { getByTestId } = mount(6);
    const strip = getByTestId('strip');
    const scrollTo = vi.fn();
    strip.scrollTo = scrollTo as typeof strip.scrollTo;
    let now = 1000;
    vi.spyOn(performance, 'now').mockImplementation(() => now);
    const wheel = (deltaY: number, more: WheelEventInit = {}) => {
      const e = new WheelEvent('wheel', { deltaY, cancelable: true, bubbles: true, ...more });
      strip.dispatchEvent(e);
      return e.defaultPrevented;
    };
    expect(wheel(10)).toBe(true);
    expect(scrollTo).not.toHaveBeenCalled();
    wheel(20);
    expect(scrollTo).toHaveBeenCalledWith({ top: 180, behavior: 'smooth' });
    now += 100;
    wheel(2, { deltaMode: 1 });
    expect(scrollTo).toHaveBeenCalledTimes(1);
    now += 300;
    wheel(2, { deltaMode: 1 });
    expect(scrollTo).toHaveBeenCalledTimes(2);
    expect(wheel(40, { ctrlKey: true })).toBe(false);
  });

  it('a child laid out of the strip (data-out) is no tile: neither measured nor scrolled by a wheel over it', () => {
    const { getByTestId } = mount(6, true);
    const strip = getByTestId('strip');
    const scrollTo = vi.fn();
    strip.scrollTo = scrollTo as typeof strip.scrollTo;
    expect(strip.style.getPropertyValue('--wall-row')).toBe('200px');
    const over = new WheelEvent('wheel', { deltaY: 100, cancelable: true, bubbles: true });
    getByTestId('out').dispatchEvent(over);
    expect(over.defaultPrevented).toBe(false);
    expect(scrollTo).not.toHaveBeenCalled();
    const own = new WheelEvent('wheel', { deltaY: 100, cancelable: true, bubbles: true });
    strip.querySelector('[data-tile]')!.dispatchEvent(own);
    expect(own.defaultPrevented).toBe(true);
    expect(scrollTo).toHaveBeenCalledWith({ top: 180, behavior: 'smooth' });
  });

  it('leaves the wheel alone when nothing can scroll, and cleans up when turned off', () => {
    const { getByTestId, rerender } = mount(3);
    const strip = getByTestId('strip');
    const e = new WheelEvent('wheel', { deltaY: 100, cancelable: true });
    strip.dispatchEvent(e);
    expect(e.defaultPrevented).toBe(false);
    rerender(<Strip tiles={3} on={false} />);
    expect(strip.hasAttribute('data-snap')).toBe(false);
    expect(strip.style.getPropertyValue('--wall-row')).toBe('');
  });
});
