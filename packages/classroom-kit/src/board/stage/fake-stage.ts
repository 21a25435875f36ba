// Test doubles of the stage: a sync whose state a test sets, timers a test
// moves, and a backend whose answers a test gives in any order.

import { initialSyncState, type SyncState } from '../sync/board-sync';
import type { StageInfo } from '../sync/flags';
import type { OpenedTab, StageBackend, StageSync, StageTab } from './types';

export class FakeSync implements StageSync {
  state: SyncState;
  started = 0;
  stopped = 0;
  private readonly subs = new Set<() => void>();
  constructor(readonly id: string, patch: Partial<SyncState> = {}) {
    this.state = { ...initialSyncState(), ...patch };
  }
  getState = () => this.state;
  subscribe = (cb: () => void) => {
    this.subs.add(cb);
    return () => void this.subs.delete(cb);
  };
  start = () => void this.started++;
  stop = () => void this.stopped++;
  set(patch: Partial<SyncState>): void {
    this.state = { ...this.state, ...patch };
    for (const cb of [...this.subs]) cb();
  }
}

export class FakeTimers {
  at = 0;
  private next = 1;
  private readonly due = new Map<number, { at: number; fn: () => void }>();
  setTimeout = (fn: () => void, ms: number) => {
    const id = this.next++;
    this.due.set(id, { at: this.at + ms, fn });
    return id;
  };
  clearTimeout = (h: unknown) => void this.due.delete(h as number);
  now = () => this.at;
  pending(): number {
    return this.due.size;
  }
  /** Moves the clock, running what falls due in order. */
  advance(ms: number): void {
    const end = this.at + ms;
    for (;;) {
      let first: [number, { at: number; fn: () => void }] | null = null;
      for (const e of this.due) if (e[1].at <= end && (!first || e[1].at < first[1].at)) first = e;
      if (!first) break;
      this.due.delete(first[0]);
      this.at = first[1].at;
      first[1].fn();
    }
    this.at = end;
  }
}

interface Deferred<T> {
  resolve(v: T): void;
  reject(e: unknown): void;
}

/** Every call waits until the test answers it. */
export class ScriptedBackend implements StageBackend<FakeSync> {
  readonly reads: Deferred<StageTab[]>[] = [];
  readonly opens: { id: string; base: () => number; answer: Deferred<OpenedTab<FakeSync>> }[] = [];
  readonly syncs: FakeSync[] = [];
  prefetched = 0;
  loadTabs(): Promise<StageTab[]> {
    return new Promise((resolve, reject) => this.reads.push({ resolve, reject }));
  }
  openBoard(id: string, base: () => number): Promise<OpenedTab<FakeSync>> {
    return new Promise((resolve, reject) => this.opens.push({ id, base, answer: { resolve, reject } }));
  }
  prefetch(): void {
    this.prefetched++;
  }
  /** Answers the n-th opening with a fresh sync. */
  openOk(n: number): FakeSync {
    const o = this.opens[n]!;
    const sync = new FakeSync(o.id);
    this.syncs.push(sync);
    o.answer.resolve({ sync, initial: { id: o.id } as OpenedTab['initial'] });
    return sync;
  }
}

export const tab = (boardId: string, o: Partial<StageTab> = {}): StageTab => ({
  boardId,
  kind: 'material',
  tabIdx: 1,
  title: `${boardId}.pdf`,
  fileKind: 'pdf',
  converting: false,
  sourcePageCount: 3,
  hidden: false,
  currentPageId: null,
  headSeq: 0,
  deleted: false,
  ...o,
});

export const stage = (boardId: string, o: Partial<StageInfo> = {}): StageInfo => ({ boardId, shareId: '', shareUid: '', byUid: 't', seq: 1, frame: null, ...o });
