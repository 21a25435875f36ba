// The view shell over the real board core on a fake clock: following,
// free mode and away, the hold, the lock and its hint, the controller's
// live frames and commits, the offline resend, two controllers meeting on
// the later op, the lift, and the whole-page fallback without a core.

import { describe, expect, it, vi } from 'vitest';
import { CoreRuntime } from '../core/bridge';
import { coreModule } from '../core/test-module';
import { flush, useBoardTestClock } from '../engine/fake-clock';
import { BoardView } from './board-view';
import { LOCK_HINT_MS, wireOf, type CoreView, type ViewHost, type ViewRole, type WireView } from './types';

useBoardTestClock();
const module = coreModule();

interface Sent {
  kind: 'live' | 'commit';
  view: WireView;
  at: number;
}

function rig(role: ViewRole, o: { core?: boolean } = {}) {
  const sent: Sent[] = [];
  let changed = 0;
  let hints = 0;
  const rt = o.core === false ? null : CoreRuntime.fromModule(module)!;
  const host: ViewHost = {
    now: () => Date.now(),
    wall: () => Date.now(),
    pageId: () => 'p1',
    sendLive: (_p, view) => sent.push({ kind: 'live', view, at: Date.now() }),
    sendCommit: (_p, view) => sent.push({ kind: 'commit', view, at: Date.now() }),
    changed: () => void changed++,
    lockedHint: () => void hints++,
    timers: { setTimeout: (fn, ms) => setTimeout(fn, ms), clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>) },
  };
  const view = new BoardView(host, () => rt);
  view.start();
  view.setRole(role);
  return {
    view,
    sent,
    commits: () => sent.filter((s) => s.kind === 'commit'),
    lives: () => sent.filter((s) => s.kind === 'live'),
    get changed() {
      return changed;
    },
    get hints() {
      return hints;
    },
  };
}

const TEACHER_VIEW: CoreView = { x: 400, y: 225, zoom: 2 };
/** Within about a percent: where the easing is 300 ms after a change. */
const near = (a: CoreView, b: CoreView) => Math.abs(a.x - b.x) < 4 && Math.abs(a.y - b.y) < 4 && Math.abs(a.zoom / b.zoom - 1) < 0.01;
const advance = (ms: number) => vi.advanceTimersByTimeAsync(ms);

describe('a follower', () => {
  const cases: {
    name: string;
    before: (v: BoardView) => void;
    /** Where the display is 300 ms after the teacher's view arrived. */
    at300: 'teacher' | 'fit' | 'own';
    mode: 'follow' | 'free';
    away: boolean;
    after?: (v: BoardView) => void;
    end?: 'teacher' | 'fit' | 'own';
  }[] = [
    { name: 'following eases to the teacher', before: () => {}, at300: 'teacher', mode: 'follow', away: false },
    {
      name: 'free stays and is away, back returns',
      before: (v) => v.input({ kind: 'pan', du: 0, dv: 0 }),
      at300: 'fit',
      mode: 'free',
      away: true,
      after: (v) => v.back(),
      end: 'teacher',
    },
    {
      name: 'held waits until the own gesture ends',
      before: (v) => v.hold(true),
      at300: 'fit',
      mode: 'follow',
      away: false,
      after: (v) => v.hold(false),
      end: 'teacher',
    },
    {
      name: 'the lock takes a free student back',
      before: (v) => v.input({ kind: 'zoomAt', u: 0.5, v: 0.5, factor: 1.5 }),
      at300: 'own',
      mode: 'free',
      away: true,
      after: (v) => v.lock(true),
      end: 'teacher',
    },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const r = rig('follower');
      c.before(r.view);
      const own = { ...r.view.state.display };
      r.view.remote(wireOf(TEACHER_VIEW), 'u-gv', Date.now(), true);
      await advance(300);
      const want = (w: 'teacher' | 'fit' | 'own') => (w === 'teacher' ? TEACHER_VIEW : w === 'fit' ? { x: 0, y: 0, zoom: 1 } : own);
      expect(near(r.view.state.display, want(c.at300)), JSON.stringify(r.view.state.display)).toBe(true);
      expect(r.view.state.mode).toBe(c.mode);
      expect(r.view.state.away).toBe(c.away);
      if (c.after) {
        c.after(r.view);
        await advance(300);
        expect(near(r.view.state.display, want(c.end!)), JSON.stringify(r.view.state.display)).toBe(true);
        expect(r.view.state.mode).toBe('follow');
        expect(r.view.state.away).toBe(false);
      }
      // Then it snaps onto the view exactly.
      await advance(300);
      const end = want(c.end ?? c.at300);
      expect(r.view.state.display).toEqual(end);
      expect(r.sent).toEqual([]);
    });
  }

  it('pinching while locked moves nothing and hints at most once per 5 s', async () => {
    const r = rig('follower');
    r.view.lock(true);
    const pinch = () => r.view.input({ kind: 'pinch', start: { x: 0, y: 0, zoom: 1 }, a0: [0.4, 0.5], b0: [0.6, 0.5], a1: [0.3, 0.5], b1: [0.7, 0.5] });
    expect(pinch()).toBe('locked');
    await advance(1000);
    expect(pinch()).toBe('locked');
    expect(r.view.state.display).toEqual({ x: 0, y: 0, zoom: 1 });
    expect(r.hints).toBe(1);
    await advance(LOCK_HINT_MS);
    pinch();
    expect(r.hints).toBe(2);
  });

  it('tells the host only when something visible changed', async () => {
    const r = rig('follower');
    await advance(100);
    const before = r.changed;
    r.view.remote(wireOf(TEACHER_VIEW), 'u-gv', Date.now(), true);
    await advance(1000);
    const eased = r.changed - before;
    expect(eased).toBeGreaterThan(3);
    await advance(1000);
    expect(r.changed - before).toBe(eased);
  });
});

describe('a controller', () => {
  it('sends live frames at most every 50 ms and one commit at the end', async () => {
    const r = rig('controller');
    for (let i = 0; i < 50; i++) {
      r.view.input({ kind: 'zoomAt', u: 0.5, v: 0.5, factor: 1.01 });
      await advance(20);
    }
    r.view.gestureEnd();
    await flush();
    const lives = r.lives();
    // 1 s of gesture: 20 frames a second at most.
    expect(lives.length).toBeLessThanOrEqual(21);
    expect(lives.length).toBeGreaterThanOrEqual(15);
    for (let i = 1; i < lives.length; i++) expect(lives[i]!.at - lives[i - 1]!.at).toBeGreaterThanOrEqual(50);
    expect(r.commits()).toEqual([{ kind: 'commit', view: wireOf(r.view.state.display), at: expect.any(Number) }]);
  });

  it('commits 250 ms after the last input when no end comes', async () => {
    const r = rig('controller');
    r.view.input({ kind: 'step', dir: 1, u: 0.5, v: 0.5 });
    await advance(200);
    expect(r.commits()).toHaveLength(0);
    await advance(100);
    expect(r.commits().map((c) => c.view.zoom)).toEqual([1250]);
  });

  it('after reconnecting sends the current view once, never the stale one', async () => {
    const r = rig('controller');
    r.view.input({ kind: 'step', dir: 1, u: 0.5, v: 0.5 });
    r.view.gestureEnd();
    await flush();
    // That commit could not go out.
    r.view.markOffline();
    r.view.input({ kind: 'step', dir: 1, u: 0.5, v: 0.5 });
    r.view.gestureEnd();
    await flush();
    r.view.markOffline();
    r.sent.length = 0;
    r.view.reconnected();
    r.view.reconnected();
    await advance(1000);
    expect(r.commits().map((c) => c.view.zoom)).toEqual([1500]);
  });

  it('two controllers meet on the later op, their own echo included', async () => {
    const a = rig('controller');
    const b = rig('controller');
    const va: CoreView = { x: 100, y: 50, zoom: 2 };
    const vb: CoreView = { x: 600, y: 300, zoom: 3 };
    a.view.input({ kind: 'set', view: va });
    a.view.gestureEnd();
    b.view.input({ kind: 'set', view: vb });
    b.view.gestureEnd();
    await flush();
    const t = Date.now();
    // The server orders a's op first, then b's: both apply both, in that order.
    for (const r of [a, b]) {
      r.view.remote(wireOf(va), 'u-a', t, true);
      r.view.remote(wireOf(vb), 'u-b', t + 5, true);
    }
    await advance(500);
    expect(near(a.view.state.display, vb)).toBe(true);
    expect(near(b.view.state.display, vb)).toBe(true);
  });
});

describe('the shell', () => {
  it('without a core shows the whole page and does nothing', async () => {
    const r = rig('controller', { core: false });
    expect(r.view.state.ready).toBe(false);
    expect(r.view.input({ kind: 'zoomAt', u: 0.5, v: 0.5, factor: 2 })).toBeUndefined();
    r.view.gestureEnd();
    await advance(500);
    expect(r.view.display).toEqual({ x: 0, y: 0, zoom: 1 });
    expect(r.sent).toEqual([]);
  });

  it('lifts the display locally, ignores small lift changes, and maps screen points with the lift', () => {
    const r = rig('controller');
    r.view.input({ kind: 'set', view: { x: 200, y: 100, zoom: 2 } });
    r.view.setLift(0.3);
    expect(r.view.lifted).toBe(0);
    r.view.setLift(40);
    expect(r.view.display).toEqual({ x: 200, y: 140, zoom: 2 });
    expect(r.view.toBoard(0.5, 0.5)).toEqual({ x: 200 + 400, y: 140 + 225 });
    r.view.setLift(40.2);
    expect(r.view.lifted).toBe(40);
    expect(r.view.state.display.y).toBe(100);
  });

  it('a page jump goes to its stored view at once, or the whole page', () => {
    const r = rig('follower');
    r.view.page({ x: 4000, y: 2250, zoom: 2000 });
    expect(r.view.state.display).toEqual({ x: 400, y: 225, zoom: 2 });
    r.view.page(null);
    expect(r.view.state.display).toEqual({ x: 0, y: 0, zoom: 1 });
  });
});
