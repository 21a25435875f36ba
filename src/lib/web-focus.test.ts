import { describe, expect, it, vi } from 'vitest';
import type { FocusBridgeEvent } from '@moravine/classroom-kit/logic/focus';
import { dropEarlyFullscreen, enterFocusEarly, webFocusBridge } from './web-focus';

/** A page whose full screen, visibility and focus the test sets. */
function page(opts: { enabled?: boolean; refuse?: boolean } = {}) {
  const docListeners = new Map<string, () => void>();
  const winListeners = new Map<string, (e: Event) => void>();
  const state = { full: false, visible: true, focused: true, requests: 0, exits: 0 };
  const doc = {
    get fullscreenElement() {
      return state.full ? ({} as Element) : null;
    },
    fullscreenEnabled: opts.enabled ?? true,
    documentElement: {
      requestFullscreen: async () => {
        state.requests++;
        if (opts.refuse) throw new TypeError('no user gesture');
        state.full = true;
      },
    },
    get visibilityState() {
      return state.visible ? 'visible' : 'hidden';
    },
    hasFocus: () => state.focused,
    exitFullscreen: async () => {
      state.exits++;
      state.full = false;
    },
    addEventListener: (t: string, f: () => void) => void docListeners.set(t, f),
    removeEventListener: (t: string) => void docListeners.delete(t),
  };
  const win = {
    addEventListener: (t: string, f: (e: Event) => void) => void winListeners.set(t, f),
    removeEventListener: (t: string) => void winListeners.delete(t),
  };
  return {
    state,
    doc: doc as never,
    win: win as never,
    fire: (t: string, e: Partial<KeyboardEvent> = {}) => (docListeners.get(t) ?? ((x: Event) => winListeners.get(t)?.(x)))({ type: t, ...e } as never),
    listening: () => docListeners.size + winListeners.size,
  };
}

describe('webFocusBridge', () => {
  it('offers the lock only where full screen exists, never capture block', async () => {
    expect(await webFocusBridge(page().doc, page().win).capabilities()).toEqual(['FOCUS_LOCK']);
    expect(await webFocusBridge(page({ enabled: false }).doc, page().win).capabilities()).toEqual([]);
  });

  it('a refused full screen fails the lock and watches nothing', async () => {
    const p = page({ refuse: true });
    await expect(webFocusBridge(p.doc, p.win).lock()).rejects.toThrow();
    expect(p.listening()).toBe(0);
  });

  it('leaving and coming back make one lost and one returned each, with their cause', async () => {
    const p = page();
    const b = webFocusBridge(p.doc, p.win);
    const seen: FocusBridgeEvent[] = [];
    b.subscribe((e) => seen.push(e));
    await b.lock();
    p.state.focused = false;
    p.fire('blur');
    p.state.visible = false;
    p.fire('visibilitychange');
    p.state.visible = true;
    p.state.focused = true;
    p.fire('focus');
    p.state.full = false;
    p.fire('fullscreenchange');
    expect(seen.map((e) => (e.type === 'lost' ? `lost:${e.cause}` : e.type))).toEqual(['lost:SWITCHED_WINDOW', 'returned', 'lost:LEFT_APP']);
  });

  it('out of full screen, a press or a key other than Escape asks for it again', async () => {
    const p = page();
    const b = webFocusBridge(p.doc, p.win);
    await b.lock();
    p.state.full = false;
    p.fire('keydown', { key: 'Escape' });
    expect(p.state.requests).toBe(1);
    p.fire('pointerdown');
    expect(p.state.requests).toBe(2);
  });

  it('unlock stops watching and leaves full screen', async () => {
    const p = page();
    const b = webFocusBridge(p.doc, p.win);
    await b.lock();
    await b.unlock();
    await b.unlock();
    expect([p.listening(), p.state.full, p.state.exits]).toEqual([0, false, 1]);
  });
});

describe('early full screen', () => {
  it('is taken over by the lock, or dropped when focus turns out off', async () => {
    const p = page();
    enterFocusEarly(p.doc);
    await vi.waitFor(() => expect(p.state.full).toBe(true));
    dropEarlyFullscreen(p.doc);
    await vi.waitFor(() => expect(p.state.full).toBe(false));

    enterFocusEarly(p.doc);
    await vi.waitFor(() => expect(p.state.full).toBe(true));
    await webFocusBridge(p.doc, p.win).lock();
    dropEarlyFullscreen(p.doc);
    expect([p.state.full, p.state.requests]).toEqual([true, 2]);
  });
});
