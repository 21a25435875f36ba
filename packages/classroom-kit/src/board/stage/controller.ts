// The student's board stage: which of the class board, the material tabs and
// the shared screen this machine shows, the sub-board connections opened for
// the projected and the viewed source (closed again after a while unused),
// and the tab list read again when the class board says it changed. Every
// asynchronous answer is checked on arrival: tab reads by run number,
// openings by the stopped flag, closings by the sync that reported them.

import type { BoardSync } from '../sync/board-sync';
import { CLOSE_TAB_HIDDEN } from '../sync/constants';
import type { PlaybackView } from '../sync/flags';
import {
  CONVERTING_REREAD_FOR_MS,
  CONVERTING_REREAD_MS,
  IDLE_CLOSE_MS,
  isOpenable,
  liveOf,
  playbackPick,
  sortTabs,
  studentView,
  TABS_RELOAD_MS,
  tabsNow,
} from './rules';
import type { OpenedTab, SourcesState, StageOptions, StageSync, StageTab, StageTimers } from './types';

const CLOSE_NOT_FOUND = 4404;

const wallTimers: StageTimers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

export class StageController<S extends StageSync = BoardSync> {
  readonly mainId: string;
  readonly mainSync: S;
  private readonly timers: StageTimers;
  private readonly idleMs: number;
  private readonly now: () => number;
  private state: SourcesState<S>;
  private readonly listeners = new Set<() => void>();

  private serverTabs: StageTab[] = [];
  private readonly gone = new Set<string>();
  private chosen: string | null = null;
  private forced = false;
  private started = false;
  private offMain: (() => void) | null = null;
  private readonly opened = new Map<string, OpenedTab<S>>();
  private readonly opening = new Map<string, Promise<OpenedTab<S> | null>>();
  private readonly failed = new Set<string>();
  private readonly idle = new Map<string, unknown>();
  private readonly offBoard = new Map<string, () => void>();
  private reloadTimer: unknown = null;
  private rereadTimer: unknown = null;
  /** When each wanted tab was first seen converting. */
  private readonly convertingSince = new Map<string, number>();
  private run = 0;
  /** Bumped by `stop`: an opening from before answers into nothing. */
  private gen = 0;
  private seenTabsSeq = 0;
  private stageKey = '';
  /** Tab reads made so far (the benchmark and tests count them). */
  reads = 0;

  constructor(private readonly o: StageOptions<S>) {
    this.mainId = o.mainId;
    this.mainSync = o.main;
    this.timers = o.timers ?? wallTimers;
    this.idleMs = o.idleCloseMs ?? IDLE_CLOSE_MS;
    this.now = o.now ?? Date.now;
    const m = o.main.getState();
    this.stageKey = keyOf(m.stage);
    this.state = {
      mainId: o.mainId,
      tabs: [],
      tabsStatus: 'loading',
      stage: m.stage,
      live: liveOf(o.mainId, m.stage),
      view: o.mainId,
      preparing: false,
      strip: !m.viewLocked,
      away: false,
      follow: m.viewLocked,
      opened: {},
      failed: new Set(),
    };
  }

  getState = (): SourcesState<S> => this.state;

  subscribe = (cb: () => void): (() => void) => {
    this.listeners.add(cb);
    return () => void this.listeners.delete(cb);
  };

  start(): void {
    if (this.started) return;
    this.started = true;
    this.offMain = this.o.main.subscribe(() => this.onMain());
    this.seenTabsSeq = this.o.main.getState().tabsSeq ?? 0;
    this.stageKey = keyOf(this.o.main.getState().stage);
    void this.reloadTabs();
    this.recompute();
  }

  stop(): void {
    if (!this.started) return;
    this.started = false;
    this.gen++;
    this.offMain?.();
    this.offMain = null;
    this.cancel('reloadTimer');
    this.cancel('rereadTimer');
    for (const h of this.idle.values()) this.timers.clearTimeout(h);
    this.idle.clear();
    for (const id of [...this.opened.keys()]) this.close(id);
    this.opening.clear();
  }

  board(id: string): OpenedTab<S> | undefined {
    return this.opened.get(id);
  }

  tab(id: string): StageTab | undefined {
    return this.state.tabs.find((t) => t.boardId === id) ?? tabsNow(this.serverTabs, this.o.main.getState().stage).find((t) => t.boardId === id);
  }

  open(id: string): Promise<OpenedTab<S> | null> {
    const have = this.opened.get(id);
    if (have) return Promise.resolve(have);
    const pending = this.opening.get(id);
    if (pending) return pending;
    const gen = this.gen;
    const p = this.o.backend
      .openBoard(id, () => this.o.main.getState().lastSeq)
      .then(
        (t) => {
          if (this.opening.get(id) === p) this.opening.delete(id);
          if (!this.started || gen !== this.gen) {
            t.sync.stop();
            return null;
          }
          this.opened.set(id, t);
          this.offBoard.set(id, t.sync.subscribe(() => this.onBoard(id, t.sync)));
          t.sync.start();
          this.failed.delete(id);
          this.publish({ opened: Object.fromEntries(this.opened), failed: new Set(this.failed) });
          return t;
        },
        () => {
          if (this.opening.get(id) === p) this.opening.delete(id);
          if (!this.started || gen !== this.gen) return null;
          this.failed.add(id);
          this.publish({ failed: new Set(this.failed) });
          return null;
        },
      );
    this.opening.set(id, p);
    return p;
  }

  retry(id: string): void {
    if (!this.failed.delete(id)) return;
    this.publish({ failed: new Set(this.failed) });
    this.ensure();
  }

  async reloadTabs(): Promise<void> {
    const run = ++this.run;
    this.reads++;
    try {
      const tabs = await this.o.backend.loadTabs();
      if (run !== this.run || !this.started) return;
      for (const t of tabs) this.gone.delete(t.boardId);
      this.serverTabs = sortTabs(tabs);
      this.publish({ tabsStatus: 'ready' });
      this.o.backend.prefetch?.(this.serverTabs);
      this.recompute();
    } catch {
      if (run !== this.run || !this.started) return;
      if (this.state.tabsStatus !== 'ready') this.publish({ tabsStatus: 'error' });
      this.armReread();
    }
  }

  choose(id: string | null): void {
    if (this.forced) return;
    this.chosen = id && id !== this.state.live ? id : null;
    this.recompute();
  }

  setForced(on: boolean): void {
    if (this.forced === on) return;
    this.forced = on;
    this.recompute();
  }

  playbackOf(id: string): PlaybackView {
    return playbackPick(this.o.main.getState().playbacks?.[id], this.tab(id)?.media?.playback);
  }

  serverNowMs(): number {
    return this.now() + (this.o.main.getState().serverOffsetMs ?? 0);
  }

  async linkThumb(pageId: string): Promise<string | null> {
    try {
      return (await this.o.backend.linkThumb?.(pageId)) ?? null;
    } catch {
      return null;
    }
  }

  // ---- reactions ----

  private onMain(): void {
    if (!this.started) return;
    const m = this.o.main.getState();
    const seq = m.tabsSeq ?? 0;
    if (seq !== this.seenTabsSeq) {
      this.seenTabsSeq = seq;
      this.scheduleReload();
    }
    const key = keyOf(m.stage);
    if (key !== this.stageKey) {
      this.stageKey = key;
      const id = m.stage?.boardId ?? '';
      if (id !== '') {
        // Projected anew (a new share, a tab shown again): it may open again.
        this.gone.delete(id);
        if (!this.serverTabs.some((t) => t.boardId === id)) this.scheduleReload();
      }
    }
    this.recompute();
  }

  private onBoard(id: string, sync: S): void {
    if (this.opened.get(id)?.sync !== sync) return;
    const s = sync.getState();
    const code = s.closed?.code;
    if (code !== CLOSE_TAB_HIDDEN && code !== CLOSE_NOT_FOUND) return;
    this.gone.add(id);
    this.close(id);
    if (this.chosen === id) this.chosen = null;
    this.scheduleReload();
    this.recompute();
  }

  private scheduleReload(): void {
    this.cancel('reloadTimer');
    this.reloadTimer = this.timers.setTimeout(() => {
      this.reloadTimer = null;
      void this.reloadTabs();
    }, TABS_RELOAD_MS);
  }

  private recompute(): void {
    const m = this.o.main.getState();
    const live = liveOf(this.mainId, m.stage);
    const tabs = tabsNow(this.serverTabs, m.stage);
    const follow = m.viewLocked || this.forced;
    if (follow) this.chosen = null;
    const onStage = !!this.o.viewerId && m.perm?.stage === this.o.viewerId;
    const v = studentView({ mainId: this.mainId, live, shared: !!m.stage && m.stage.shareId !== '', tabs, gone: this.gone, follow, onStage, chosen: this.chosen });
    this.publish({ stage: m.stage, live, ...v, follow, tabs });
    this.ensure();
  }

  /** The sub-boards wanted now: the viewed and the projected source, when they can open. */
  private wanted(): Set<string> {
    const out = new Set<string>();
    if (!this.started) return out;
    for (const id of [this.state.view, this.state.live]) {
      if (id === this.mainId || this.gone.has(id)) continue;
      if (isOpenable(this.state.tabs.find((t) => t.boardId === id))) out.add(id);
    }
    return out;
  }

  private ensure(): void {
    const want = this.wanted();
    for (const id of want) {
      const h = this.idle.get(id);
      if (h !== undefined) {
        this.timers.clearTimeout(h);
        this.idle.delete(id);
      }
      if (!this.opened.has(id) && !this.opening.has(id) && !this.failed.has(id)) void this.open(id);
    }
    for (const id of this.opened.keys()) {
      if (want.has(id) || this.idle.has(id)) continue;
      this.idle.set(
        id,
        this.timers.setTimeout(() => {
          this.idle.delete(id);
          if (!this.wanted().has(id)) this.close(id);
        }, this.idleMs),
      );
    }
    this.armReread();
  }

  /**
   * A wanted tab still converting opens once a read shows it ready. The
   * server says so with a tab change; in case that notice never comes, the
   * list is read again now and then for a bounded time.
   */
  private armReread(): void {
    if (!this.started) return;
    const now = this.now();
    const waiting: string[] = [];
    for (const id of new Set([this.state.view, this.state.live])) {
      const t = this.state.tabs.find((x) => x.boardId === id);
      if (!t?.converting || t.deleted || this.gone.has(id)) continue;
      const since = this.convertingSince.get(id) ?? now;
      this.convertingSince.set(id, since);
      if (now - since < CONVERTING_REREAD_FOR_MS) waiting.push(id);
    }
    for (const id of [...this.convertingSince.keys()]) if (!this.state.tabs.some((t) => t.boardId === id && t.converting)) this.convertingSince.delete(id);
    if (waiting.length === 0) {
      this.cancel('rereadTimer');
      return;
    }
    if (this.rereadTimer !== null) return;
    this.rereadTimer = this.timers.setTimeout(() => {
      this.rereadTimer = null;
      void this.reloadTabs();
    }, CONVERTING_REREAD_MS);
  }

  private close(id: string): void {
    this.offBoard.get(id)?.();
    this.offBoard.delete(id);
    const t = this.opened.get(id);
    if (!t) return;
    this.opened.delete(id);
    t.sync.stop();
    this.publish({ opened: Object.fromEntries(this.opened) });
  }

  private cancel(which: 'reloadTimer' | 'rereadTimer'): void {
    if (this[which] !== null) this.timers.clearTimeout(this[which]);
    this[which] = null;
  }

  private publish(patch: Partial<SourcesState<S>>): void {
    const next = { ...this.state, ...patch };
    if (sameState(this.state, next)) return;
    this.state = next;
    for (const cb of [...this.listeners]) cb();
  }
}

function keyOf(stage: { boardId: string; shareId: string; seq: number } | null): string {
  return stage ? [stage.boardId, stage.shareId, stage.seq].join('|') : '';
}

function sameState<S extends StageSync>(a: SourcesState<S>, b: SourcesState<S>): boolean {
  for (const k of Object.keys(b) as (keyof SourcesState<S>)[]) {
    if (k === 'tabs' ? !sameTabs(a.tabs, b.tabs) : a[k] !== b[k]) return false;
  }
  return true;
}

function sameTabs(a: readonly StageTab[], b: readonly StageTab[]): boolean {
  // The stand-in screen tab is made anew on every look: the same when its fields are.
  return a.length === b.length && a.every((t, i) => t === b[i] || (!!t.shareId && JSON.stringify(t) === JSON.stringify(b[i])));
}
