import { describe, expect, it } from 'vitest';
import { createOtherTabs, OTHER_TAB_RECENT_MS } from './other-tab';

/** Tabs joined by one in-memory channel, as a BroadcastChannel would: never back to the sender. */
function browser() {
  const listeners = new Set<{ owner: number; fn: (e: { data: unknown }) => void }>();
  let clock = 1_000;
  let n = 0;
  const open = () => {
    const owner = ++n;
    return {
      postMessage: (m: unknown) => listeners.forEach((l) => l.owner !== owner && l.fn({ data: structuredClone(m) })),
      addEventListener: (_: 'message', fn: (e: { data: unknown }) => void) => void listeners.add({ owner, fn }),
      removeEventListener: (_: 'message', fn: (e: { data: unknown }) => void) => listeners.forEach((l) => l.fn === fn && listeners.delete(l)),
      deliver: (m: unknown) => listeners.forEach((l) => l.owner === owner && l.fn({ data: m })),
    };
  };
  return { open, now: () => clock, tick: (ms: number) => (clock += ms) };
}

describe('other tabs', () => {
  it('yields to a newer claim, or an equal one with a greater tab id', () => {
    const b = browser();
    const a = createOtherTabs(b.open, b.now, 'tab-a');
    const c = createOtherTabs(b.open, b.now, 'tab-c');
    a.watchOtherTabs();
    c.watchOtherTabs();
    const first = a.announceJoin('sub-1');
    const second = c.announceJoin('sub-1');
    // Same time: the greater tab id is the newer one.
    expect(a.newerTabClaimed('sub-1', first)).toBe(true);
    expect(c.newerTabClaimed('sub-1', second)).toBe(false);
    b.tick(5);
    const again = a.announceJoin('sub-1');
    expect(c.newerTabClaimed('sub-1', second)).toBe(true);
    expect(a.newerTabClaimed('sub-1', again)).toBe(false);
    expect(a.newerTabClaimed('sub-2', again)).toBe(false);
  });

  it('knows another tab joined only within the last minute, and not itself', () => {
    const b = browser();
    const a = createOtherTabs(b.open, b.now, 'a');
    const c = createOtherTabs(b.open, b.now, 'c');
    a.watchOtherTabs();
    c.watchOtherTabs();
    a.announceJoin('sub-1');
    expect(a.otherTabJoined('sub-1')).toBe(false);
    expect(c.otherTabJoined('sub-1')).toBe(true);
    b.tick(OTHER_TAB_RECENT_MS + 1);
    expect(c.otherTabJoined('sub-1')).toBe(false);
  });

  it('hears nothing while not watching', () => {
    const b = browser();
    const a = createOtherTabs(b.open, b.now, 'a');
    const c = createOtherTabs(b.open, b.now, 'c');
    const stop = c.watchOtherTabs();
    stop();
    a.announceJoin('sub-1');
    expect(c.otherTabJoined('sub-1')).toBe(false);
    c.watchOtherTabs();
    b.tick(10);
    a.announceJoin('sub-1');
    expect(c.newerTabClaimed('sub-1', { key: 'sub-1', tab: 'c', at: b.now() - 1 })).toBe(true);
  });

  it('works alone without a channel', () => {
    const a = createOtherTabs(() => null, () => 5, 'a');
    const stop = a.watchOtherTabs();
    expect(a.announceJoin('k')).toEqual({ key: 'k', tab: 'a', at: 5 });
    expect(a.newerTabClaimed('k', { key: 'k', tab: 'a', at: 5 })).toBe(false);
    stop();
  });
});
