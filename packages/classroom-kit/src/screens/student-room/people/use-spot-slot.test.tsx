// @vitest-environment jsdom
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useSpotSlot } from './use-spot-slot';

/** The document as the hook sees it: view transitions may be missing. */
const doc = () => document as unknown as { startViewTransition?: (update: () => void) => { finished: Promise<void> } };

afterEach(() => {
  cleanup();
  delete doc().startViewTransition;
  vi.unstubAllGlobals();
});

/** A view transition stand-in: runs the update when told, its end when told. */
function transitions() {
  const runs: { update: () => void; end: () => void }[] = [];
  doc().startViewTransition = (update: () => void) => {
    let end!: () => void;
    const finished = new Promise<void>((ok) => (end = ok));
    runs.push({ update, end });
    return { finished };
  };
  return runs;
}

describe('the spotlight as the stage shows it', () => {
  it.each([
    { what: 'on the stage', shown: true, vt: true, reduced: false, flies: true },
    { what: 'on another screen', shown: false, vt: true, reduced: false, flies: false },
    { what: 'under reduced motion', shown: true, vt: true, reduced: true, flies: false },
    { what: 'without view transitions', shown: true, vt: false, reduced: false, flies: false },
  ])('$what: flies $flies', async ({ shown, vt, reduced, flies }) => {
    vi.stubGlobal('matchMedia', (q: string) => ({ matches: reduced && q.includes('reduce') }));
    const runs = vt ? transitions() : [];
    const hook = renderHook(({ id }) => useSpotSlot(id, shown), { initialProps: { id: null as string | null } });
    hook.rerender({ id: 'u-binh' });
    if (!flies) {
      expect(hook.result.current).toBe('u-binh');
      expect(runs).toHaveLength(0);
      return;
    }
    // Until the transition has taken its picture of the old state, the old spotlight stays.
    expect(hook.result.current).toBeNull();
    expect(runs).toHaveLength(1);
    act(() => runs[0]!.update());
    expect(hook.result.current).toBe('u-binh');
    // A change while flying waits for the end, then flies too.
    hook.rerender({ id: null });
    expect(runs).toHaveLength(1);
    await act(async () => runs[0]!.end());
    expect(runs).toHaveLength(2);
    act(() => runs[1]!.update());
    expect(hook.result.current).toBeNull();
  });
});
