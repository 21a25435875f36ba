// The review screen's data: the head record (or a header built from the
// lesson while the record is still being assembled), the item tabs loaded
// as they are opened, a poll while anything waits for the server, and the
// signed address of the item on view, asked again before it expires.

import { kindOfTab, pageItemOf, RECORD_POLL_MS, URL_WAIT_MAX, urlRefreshDelay, type ReviewKind, type ReviewTab } from '@moravine/classroom-kit/review/logic';
import type { Loadable, ReviewHeader, TabData, TabStates } from '@moravine/classroom-kit/review/types';

export const RECORD_NOT_READY = 'RECORD_NOT_READY';

export interface ReviewFailure {
  reason: string | null;
  code: string | null;
}

export interface ReviewBackend<H extends { header: ReviewHeader }> {
  head(): Promise<H>;
  /** The lesson as a provisional header; null when it cannot be read. */
  provisional(): Promise<ReviewHeader | null>;
  items(kind: ReviewKind): Promise<TabData>;
  url(itemId: string): Promise<{ url: string; expiresAt: string } | null>;
  failureOf(e: unknown): ReviewFailure;
}

export interface ReviewTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  now(): number;
}

export const realTimers: ReviewTimers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  now: () => Date.now(),
};

interface TabSlot {
  data?: TabData;
  failure?: ReviewFailure;
  busy: boolean;
}

export interface ReviewState<H> {
  head: H | null;
  header: ReviewHeader | null;
  headFailure: ReviewFailure | null;
  building: boolean;
  tabs: TabStates;
  urls: Readonly<Record<string, string>>;
  viewItem: string | null;
  urlFailed: boolean;
  urlWaiting: boolean;
  openState: 'busy' | 'error' | null;
  phase: 'loading' | 'forbidden' | 'error' | 'ready';
}

const notReady = (f: ReviewFailure | null | undefined): boolean => f?.reason === RECORD_NOT_READY;
const refused = (f: ReviewFailure): boolean =>
  f.reason === 'PERMISSION_DENIED' || f.reason === 'NOT_FOUND' || f.code === 'FORBIDDEN' || f.code === 'NOT_FOUND';

export function tabLoadable(slot: TabSlot | undefined, wanted: boolean): Loadable<TabData> {
  if (slot?.data) return { state: 'ready', data: slot.data };
  const f = slot?.failure;
  if (f && !notReady(f)) return { state: refused(f) ? 'forbidden' : 'error' };
  return wanted ? { state: 'loading' } : { state: 'idle' };
}

export class ReviewController<H extends { header: ReviewHeader }> {
  private head: H | null = null;
  private provisional: ReviewHeader | null = null;
  private headFailure: ReviewFailure | null = null;
  private readonly wanted = new Set<ReviewTab>();
  private readonly slots = new Map<ReviewTab, TabSlot>();
  private urls: Record<string, string> = {};
  private viewItem: string | null = null;
  private urlFailed = false;
  private urlWaiting = false;
  private urlTries = 0;
  private urlAsk = 0;
  private openTab: ReviewTab | null = null;
  private pollTimer: unknown = null;
  private refreshTimer: unknown = null;
  private stopped = false;
  private listeners = new Set<() => void>();
  private snapshot: ReviewState<H>;

  constructor(
    private readonly backend: ReviewBackend<H>,
    private readonly timers: ReviewTimers = realTimers,
  ) {
    this.snapshot = this.build();
  }

  start(): void {
    void this.readHead();
  }

  stop(): void {
    this.stopped = true;
    if (this.pollTimer) this.timers.clearTimeout(this.pollTimer);
    if (this.refreshTimer) this.timers.clearTimeout(this.refreshTimer);
    this.pollTimer = this.refreshTimer = null;
  }

  subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  getState = (): ReviewState<H> => this.snapshot;

  retry = (): void => {
    void this.readHead();
  };

  /** A tab the screen opened: it joins the wanted set and loads once. */
  needTab = (tab: ReviewTab): void => {
    this.openTab = tab;
    if (!kindOfTab(tab)) return this.emit();
    if (this.wanted.has(tab)) return this.emit();
    this.wanted.add(tab);
    void this.loadTab(tab);
  };

  retryTab = (tab: ReviewTab): void => {
    if (kindOfTab(tab)) void this.loadTab(tab);
  };

  /** The item on view: only it has a signed address. */
  viewItemChanged = (itemId: string | null): void => {
    if (itemId === this.viewItem) return;
    this.viewItem = itemId;
    this.urlFailed = false;
    this.urlWaiting = false;
    this.urlTries = 0;
    if (this.refreshTimer) this.timers.clearTimeout(this.refreshTimer);
    this.refreshTimer = null;
    if (itemId) void this.askUrl();
    this.emit();
  };

  retryOpen = (): void => {
    this.urlFailed = false;
    this.urlTries = 0;
    if (this.viewItem) void this.askUrl();
    const tab = this.openTab;
    if (tab && this.slots.get(tab)?.failure) void this.loadTab(tab);
    this.emit();
  };

  /** A frame whose address stopped working (an expired audio file) asks again at once. */
  urlBroken = (itemId: string): void => {
    if (itemId === this.viewItem) void this.askUrl();
  };

  private get building(): boolean {
    return notReady(this.headFailure) || this.head?.header.status === 'BUILDING';
  }

  private async readHead(): Promise<void> {
    try {
      const head = await this.backend.head();
      if (this.stopped) return;
      this.head = head;
      this.headFailure = null;
    } catch (e) {
      if (this.stopped) return;
      this.headFailure = this.backend.failureOf(e);
      if (notReady(this.headFailure) && !this.provisional) {
        this.provisional = await this.backend.provisional().catch(() => null);
        if (this.stopped) return;
      }
    }
    this.settle();
  }

  private async loadTab(tab: ReviewTab): Promise<void> {
    const kind = kindOfTab(tab);
    if (!kind) return;
    const slot = this.slots.get(tab) ?? { busy: false };
    this.slots.set(tab, slot);
    if (slot.busy) return;
    slot.busy = true;
    this.emit();
    try {
      const data = await this.backend.items(kind);
      slot.data = data;
      slot.failure = undefined;
    } catch (e) {
      slot.failure = this.backend.failureOf(e);
    } finally {
      slot.busy = false;
    }
    if (!this.stopped) this.settle();
  }

  private async askUrl(): Promise<void> {
    const item = this.viewItem;
    if (!item) return;
    const ask = ++this.urlAsk;
    let answer: { url: string; expiresAt: string } | null = null;
    let failure: ReviewFailure | null = null;
    try {
      answer = await this.backend.url(item);
    } catch (e) {
      failure = this.backend.failureOf(e);
    }
    if (this.stopped || ask !== this.urlAsk || item !== this.viewItem) return;
    if (answer) {
      this.urls = { ...this.urls, [item]: answer.url };
      this.urlFailed = false;
      this.urlWaiting = false;
      this.urlTries = 0;
      if (this.refreshTimer) this.timers.clearTimeout(this.refreshTimer);
      this.refreshTimer = this.timers.setTimeout(() => {
        this.refreshTimer = null;
        void this.askUrl();
      }, urlRefreshDelay(answer.expiresAt, this.timers.now()));
    } else if (failure && notReady(failure)) {
      // A board page is drawn on this machine instead; anything else waits for the server.
      if (pageItemOf(item)) {
        this.urlWaiting = false;
      } else {
        this.urlTries++;
        this.urlWaiting = this.urlTries < URL_WAIT_MAX;
        this.urlFailed = !this.urlWaiting;
      }
    } else {
      this.urlWaiting = false;
      this.urlFailed = true;
    }
    this.settle();
  }

  private waitingTabs(): ReviewTab[] {
    return [...this.wanted].filter((t) => {
      const s = this.slots.get(t);
      return !s?.data && notReady(s?.failure);
    });
  }

  /** State changed: publish, and keep polling while anything waits. */
  private settle(): void {
    const waits = this.building || this.waitingTabs().length > 0 || this.urlWaiting;
    if (!waits && this.pollTimer) {
      this.timers.clearTimeout(this.pollTimer);
      this.pollTimer = null;
    } else if (waits && !this.pollTimer && !this.stopped) {
      this.pollTimer = this.timers.setTimeout(() => this.poll(), RECORD_POLL_MS);
    }
    this.emit();
  }

  private poll(): void {
    this.pollTimer = null;
    if (this.stopped) return;
    const jobs: Promise<void>[] = [];
    if (this.building) jobs.push(this.readHead());
    for (const t of this.waitingTabs()) jobs.push(this.loadTab(t));
    if (this.urlWaiting) jobs.push(this.askUrl());
    void Promise.all(jobs).then(() => this.settle());
  }

  private build(): ReviewState<H> {
    const header = this.head?.header ?? (notReady(this.headFailure) ? this.provisional : null);
    const tabs: TabStates = {};
    for (const t of new Set([...this.wanted, ...this.slots.keys()])) tabs[t] = tabLoadable(this.slots.get(t), this.wanted.has(t));
    const open = this.openTab ? this.slots.get(this.openTab) : undefined;
    const openState = this.urlFailed || (open?.data && open.failure) ? 'error' : this.urlWaiting ? 'busy' : null;
    const f = this.headFailure;
    const phase = header ? 'ready' : f && !notReady(f) ? (refused(f) ? 'forbidden' : 'error') : 'loading';
    return {
      head: this.head,
      header,
      headFailure: f,
      building: this.building,
      tabs,
      urls: this.urls,
      viewItem: this.viewItem,
      urlFailed: this.urlFailed,
      urlWaiting: this.urlWaiting,
      openState,
      phase,
    };
  }

  private emit(): void {
    this.snapshot = this.build();
    for (const fn of this.listeners) fn();
  }
}
