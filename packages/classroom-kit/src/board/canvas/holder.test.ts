import { describe, expect, it } from 'vitest';
import { ENGINE_HANDOFF_MS } from './constants';
import { EngineHolder, engineKey } from './holder';

/** Timers run by hand. */
function manualTimers() {
  let now = 0;
  const due = new Map<number, { at: number; fn: () => void }>();
  let id = 0;
  return {
    setTimeout: (fn: () => void, ms: number) => (due.set(++id, { at: now + ms, fn }), id),
    clearTimeout: (h: unknown) => void due.delete(h as number),
    advance(ms: number) {
      const end = now + ms;
      for (;;) {
        const next = [...due.entries()].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
        if (!next) break;
        due.delete(next[0]);
        now = next[1].at;
        next[1].fn();
      }
      now = end;
    },
  };
}

function fakeSync(state = { hidden: false, status: 'online', closed: null as unknown }) {
  return { state, getState: () => state };
}

function fakeEngine() {
  const e = { bound: 0, disposed: 0, bind: () => void e.bound++, dispose: () => void e.disposed++ };
  return e;
}

describe('engineKey', () => {
  it.each<[Parameters<typeof engineKey>, string]>([
    [['brd-1', 'u-an', false], 'brd-1|u-an|0'],
    [['brd-1', 'u-gv', true], 'brd-1|u-gv|1'],
    [['ws-1', 'u-an', false, 'own'], 'ws-1|u-an|0|own'],
    [['ws-1', 'u-gv', true, 'watch'], 'ws-1|u-gv|1|watch'],
    [['g-1', 'u-an', false, 'grp'], 'g-1|u-an|0|grp'],
  ])('%j → %s', (args, key) => {
    expect(engineKey(...args)).toBe(key);
  });
});

describe('EngineHolder', () => {
  function setup() {
    const timers = manualTimers();
    const holder = new EngineHolder<ReturnType<typeof fakeEngine>, { n: number }>(timers);
    const sync = fakeSync();
    let made = 0;
    const get = () => holder.get(sync, 'k', () => (made++, { engine: fakeEngine(), relay: { n: made } }));
    return { timers, holder, sync, get, made: () => made };
  }

  it('makes and binds the engine once per sync and key', () => {
    const s = setup();
    const a = s.get();
    const b = s.get();
    expect(a.engine).toBe(b.engine);
    expect(a.engine.bound).toBe(1);
    expect(s.made()).toBe(1);
    const other = s.holder.get(fakeSync(), 'k', () => ({ engine: fakeEngine(), relay: { n: 9 } }));
    expect(other.engine).not.toBe(a.engine);
  });

  it('hands the same engine to a screen that takes it within 3 s', () => {
    const s = setup();
    const { engine } = s.get();
    const outRoom = s.holder.hold(s.sync, 'k');
    outRoom();
    s.timers.advance(ENGINE_HANDOFF_MS - 1);
    expect(s.get().engine).toBe(engine);
    const outLost = s.holder.hold(s.sync, 'k');
    s.timers.advance(10 * ENGINE_HANDOFF_MS);
    expect(engine.disposed).toBe(0);
    outLost();
    outLost();
    s.timers.advance(ENGINE_HANDOFF_MS);
    expect(engine.disposed).toBe(1);
    expect(s.holder.has(s.sync, 'k')).toBe(false);
    expect(s.get().engine).not.toBe(engine);
  });

  it('counts StrictMode’s extra hold and release as nothing', () => {
    const s = setup();
    const { engine } = s.get();
    s.holder.hold(s.sync, 'k')();
    const out = s.holder.hold(s.sync, 'k');
    s.timers.advance(10 * ENGINE_HANDOFF_MS);
    expect(engine.disposed).toBe(0);
    out();
    s.timers.advance(ENGINE_HANDOFF_MS);
    expect(engine.disposed).toBe(1);
  });

  it('releases an engine made by a render that never committed', () => {
    const s = setup();
    const { engine } = s.get();
    s.timers.advance(ENGINE_HANDOFF_MS);
    expect(engine.disposed).toBe(1);
  });

  it('keeps a hidden board whose sync is open, and lets it go once closed', () => {
    const s = setup();
    const { engine } = s.get();
    s.holder.hold(s.sync, 'k')();
    s.sync.state.hidden = true;
    s.timers.advance(5 * ENGINE_HANDOFF_MS);
    expect(engine.disposed).toBe(0);
    s.sync.state.status = 'closed';
    s.timers.advance(ENGINE_HANDOFF_MS);
    expect(engine.disposed).toBe(1);
  });
});
