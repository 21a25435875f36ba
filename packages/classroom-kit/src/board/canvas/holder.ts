// One engine per board sync, key (board, viewer, role) and kind, shared by
// the screens that show it. Screens count themselves in and out; the last
// one out leaves it for ENGINE_HANDOFF_MS so the next screen (the room and
// the "connection lost" screen) gets the same engine, with its pages,
// queue and unsent strokes. A hidden board whose sync is still open is
// kept and looked at again every handoff period.

import { ENGINE_HANDOFF_MS } from './constants';

export interface HeldEngine {
  bind(): void;
  dispose(): void;
}

export interface HeldSync {
  getState(): { hidden: boolean; status: string; closed: unknown };
}

export interface HolderTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(h: unknown): void;
}

export type EngineRole = 'own' | 'watch' | 'grp' | null;

export function engineKey(boardId: string, viewerId: string, teacher: boolean, role: EngineRole = null): string {
  return [boardId, viewerId, teacher ? '1' : '0', ...(role ? [role] : [])].join('|');
}

interface Entry<E, R> {
  engine: E;
  relay: R;
  users: number;
  timer: unknown;
}

const globalTimers: HolderTimers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

export class EngineHolder<E extends HeldEngine, R> {
  private readonly bySync = new WeakMap<HeldSync, Map<string, Entry<E, R>>>();

  constructor(private readonly timers: HolderTimers = globalTimers) {}

  private entries(sync: HeldSync): Map<string, Entry<E, R>> {
    let m = this.bySync.get(sync);
    if (!m) this.bySync.set(sync, (m = new Map()));
    return m;
  }

  /** The engine for the key, made and bound on first use. Not counted: call `hold`. */
  get(sync: HeldSync, key: string, make: () => { engine: E; relay: R }): { engine: E; relay: R } {
    const m = this.entries(sync);
    let e = m.get(key);
    if (!e) {
      const made = make();
      e = { ...made, users: 0, timer: null };
      m.set(key, e);
      made.engine.bind();
      // Until a screen counts itself in, the engine is on its way out: a
      // render that never commits leaves nothing behind.
      this.arm(sync, key, e);
    }
    return { engine: e.engine, relay: e.relay };
  }

  has(sync: HeldSync, key: string): boolean {
    return this.bySync.get(sync)?.has(key) ?? false;
  }

  /** A screen starts using the engine; the answer counts it out again. */
  hold(sync: HeldSync, key: string): () => void {
    const e = this.bySync.get(sync)?.get(key);
    if (!e) return () => {};
    e.users++;
    this.disarm(e);
    let done = false;
    return () => {
      if (done) return;
      done = true;
      e.users--;
      if (e.users <= 0) this.arm(sync, key, e);
    };
  }

  /** Lets the engine go now, whoever still holds it (the lesson's end for an engine held throughout). */
  drop(sync: HeldSync, key: string): void {
    const m = this.bySync.get(sync);
    const e = m?.get(key);
    if (!m || !e) return;
    this.disarm(e);
    m.delete(key);
    e.engine.dispose();
  }

  private disarm(e: Entry<E, R>): void {
    if (e.timer !== null) this.timers.clearTimeout(e.timer);
    e.timer = null;
  }

  private arm(sync: HeldSync, key: string, e: Entry<E, R>): void {
    this.disarm(e);
    e.timer = this.timers.setTimeout(() => {
      e.timer = null;
      this.release(sync, key, e);
    }, ENGINE_HANDOFF_MS);
  }

  private release(sync: HeldSync, key: string, e: Entry<E, R>): void {
    if (e.users > 0) return;
    const s = sync.getState();
    if (s.hidden && s.status !== 'closed' && !s.closed) {
      this.arm(sync, key, e);
      return;
    }
    const m = this.bySync.get(sync);
    if (m?.get(key) === e) m.delete(key);
    e.engine.dispose();
  }
}
