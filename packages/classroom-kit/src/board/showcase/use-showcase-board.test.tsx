// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, renderHook } from '@testing-library/react';
import { useShowcaseBoard, type ShowcaseOpener } from './use-showcase-board';

afterEach(cleanup);

/** An opener whose openings the test answers, in any order. */
function opener() {
  const asked: { id: string; answer(ok: boolean): Promise<void> }[] = [];
  const closed: string[] = [];
  const o: ShowcaseOpener<string> = {
    open: (id) =>
      new Promise((resolve, reject) => {
        asked.push({
          id,
          answer: async (ok) => {
            if (ok) resolve({ sync: `sync-${id}`, initial: { id } as never });
            else reject(new Error('net'));
            await Promise.resolve();
          },
        });
      }),
    close: (s) => void closed.push(s),
  };
  return { o, asked, closed };
}

describe('the showcased work', () => {
  it('opens while shown and closes when the screen goes', async () => {
    const { o, asked, closed } = opener();
    const h = renderHook(({ id }) => useShowcaseBoard(id, o), { initialProps: { id: 'ws-binh' as string | null } });
    expect(h.result.current.status).toBe('opening');
    await act(() => asked[0]!.answer(true));
    expect(h.result.current).toMatchObject({ status: 'open', sync: 'sync-ws-binh' });
    h.unmount();
    expect(closed).toEqual(['sync-ws-binh']);
  });

  it.each([
    ['the screen unmounted', (h: { unmount(): void; rerender(p: { id: string | null }): void }) => h.unmount()],
    ['another work shown', (h: { unmount(): void; rerender(p: { id: string | null }): void }) => h.rerender({ id: 'ws-chi' })],
    ['the showcase stopped', (h: { unmount(): void; rerender(p: { id: string | null }): void }) => h.rerender({ id: null })],
  ])('closes an opening that answers after %s', async (_n, leave) => {
    const { o, asked, closed } = opener();
    const h = renderHook(({ id }) => useShowcaseBoard(id, o), { initialProps: { id: 'ws-binh' as string | null } });
    act(() => leave(h));
    await act(() => asked[0]!.answer(true));
    expect(closed).toEqual(['sync-ws-binh']);
    if (asked[1]) {
      await act(() => asked[1]!.answer(true));
      expect(h.result.current).toMatchObject({ status: 'open', sync: 'sync-ws-chi' });
    }
  });

  it('says a failed opening failed, and never shows the previous work for a new one', async () => {
    const { o, asked } = opener();
    const h = renderHook(({ id }) => useShowcaseBoard(id, o), { initialProps: { id: 'ws-binh' } });
    await act(() => asked[0]!.answer(false));
    expect(h.result.current.status).toBe('failed');
    h.rerender({ id: 'ws-chi' });
    expect(h.result.current.status).toBe('opening');
  });
});
