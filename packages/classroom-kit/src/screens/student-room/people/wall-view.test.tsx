// @vitest-environment jsdom
// The wall's view counted from its geometry: a wall of 100 px rows (90 px
// tiles) showing 290 px, its tiles laid out by index, one host laid
// elsewhere; the sizes are told once, then scrolls are counted alone.
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useWallView } from './wall-view';

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  document.body.replaceChildren();
});

function wallOf(keys: string[], out: string) {
  const wall = document.createElement('div');
  wall.style.flexDirection = 'column';
  for (const k of keys) {
    const h = document.createElement('div');
    h.dataset.slot = k;
    if (k === out) h.setAttribute('data-out', '');
    wall.append(h);
  }
  document.body.append(wall);
  Object.defineProperty(wall, 'clientHeight', { value: 290 });
  const rect = (top: number, height: number) => ({ top, bottom: top + height, left: 0, right: 240, width: 240, height, x: 0, y: top, toJSON: () => ({}) });
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
    if (this === wall) return rect(0, 290) as DOMRect;
    const flow = [...wall.children].filter((c) => !c.hasAttribute('data-out'));
    return rect(flow.indexOf(this) * 100 - wall.scrollTop, 90) as DOMRect;
  });
  return wall;
}

describe('the wall view', () => {
  it('holds the tiles partly in view, by their places in the flow; a scroll is counted from the sizes told', async () => {
    let told: (() => void) | null = null;
    vi.stubGlobal(
      'ResizeObserver',
      class {
        constructor(cb: () => void) {
          told = cb;
        }
        observe() {}
        unobserve() {}
        disconnect() {}
      },
    );
    const wall = wallOf(['a', 'big', 'b', 'c', 'd', 'e', 'f'], 'big');
    const ref = { current: wall };
    const hook = renderHook(() => useWallView(ref, 'a,b,c,d,e,f'));
    // Nothing is known to be in view before the sizes are told.
    expect([...hook.result.current!]).toEqual([]);
    act(() => told!());
    expect([...hook.result.current!].sort()).toEqual(['a', 'b', 'c']);

    // Down one row: a leaves, d comes in; mid-row both edges show a sliver.
    const reads = vi.mocked(Element.prototype.getBoundingClientRect);
    reads.mockClear();
    wall.scrollTop = 100;
    act(() => void wall.dispatchEvent(new Event('scroll')));
    expect([...hook.result.current!].sort()).toEqual(['b', 'c', 'd']);
    wall.scrollTop = 150;
    act(() => void wall.dispatchEvent(new Event('scroll')));
    expect([...hook.result.current!].sort()).toEqual(['b', 'c', 'd', 'e']);
    expect(reads).not.toHaveBeenCalled();
  });

  it('a speaker change (one tile out of the wall, another back) reads the new tiles in view in the same render', () => {
    let told: (() => void) | null = null;
    vi.stubGlobal(
      'ResizeObserver',
      class {
        constructor(cb: () => void) {
          told = cb;
        }
        observe() {}
        unobserve() {}
        disconnect() {}
      },
    );
    const wall = wallOf(['a', 'b', 'c', 'd', 'e', 'f'], '');
    const ref = { current: wall };
    let renders = 0;
    const hook = renderHook(
      ({ keys }) => {
        renders++;
        return useWallView(ref, keys);
      },
      { initialProps: { keys: 'a,b,c,d,e,f' } },
    );
    act(() => told!());
    expect([...hook.result.current!]).toEqual(['a', 'b', 'c']);
    // b takes the big place and x comes back in its order: the host is moved after the render.
    const before = renders;
    hook.rerender({ keys: 'a,c,d,e,f,x' });
    expect([...hook.result.current!]).toEqual(['a', 'c', 'd']);
    expect(renders).toBe(before + 1);
  });

  it('counts every tile in view where sizes cannot be watched', () => {
    vi.stubGlobal('ResizeObserver', undefined);
    const ref = { current: wallOf(['a', 'b'], '') };
    expect(renderHook(() => useWallView(ref, 'a,b')).result.current).toBeNull();
  });
});
