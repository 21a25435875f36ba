// The review address kept in step with the screen: the tab and the arrival
// filter are written at once, the search text only once typing has paused,
// because the web view refuses more than about a hundred history
// replacements in ten seconds. Every write replaces the entry.

import { REVIEW_QUERY_WRITE_MS, searchOf, type ArrivalFilter, type ReviewAudience, type ReviewSearch, type ReviewTab } from '@moravine/classroom-kit/review/logic';

export interface WriterTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const globalTimers: WriterTimers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

const same = (a: ReviewSearch, b: ReviewSearch) => a.tab === b.tab && a.arrival === b.arrival && a.q === b.q;

export class ReviewUrlWriter {
  private tab: ReviewTab;
  private arrival: ArrivalFilter;
  private query: string;
  private written: ReviewSearch;
  private timer: unknown = null;

  constructor(
    private readonly audience: ReviewAudience,
    initial: { tab: ReviewTab; arrival: ArrivalFilter; query: string; url: ReviewSearch },
    private readonly write: (search: ReviewSearch) => void,
    private readonly timers: WriterTimers = globalTimers,
  ) {
    this.tab = initial.tab;
    this.arrival = initial.arrival;
    this.query = initial.query;
    this.written = initial.url;
  }

  setTab(tab: ReviewTab): void {
    this.tab = tab;
    this.commit(this.writtenQuery());
  }

  setFilter(arrival: ArrivalFilter): void {
    this.arrival = arrival;
    this.commit(this.writtenQuery());
  }

  setQuery(q: string): void {
    this.query = q;
    if (this.timer) this.timers.clearTimeout(this.timer);
    this.timer = this.timers.setTimeout(() => this.flush(), REVIEW_QUERY_WRITE_MS);
  }

  /** Writes a search still waiting for its pause (before leaving). */
  flush(): void {
    if (this.timer) this.timers.clearTimeout(this.timer);
    this.timer = null;
    this.commit(this.query);
  }

  dispose(): void {
    if (this.timer) this.timers.clearTimeout(this.timer);
    this.timer = null;
  }

  /** While typing, a tab or filter write keeps the text already in the address. */
  private writtenQuery(): string {
    return this.timer ? (this.written.q ?? '') : this.query;
  }

  private commit(q: string): void {
    const next = searchOf(this.audience, this.tab, this.arrival, q);
    if (same(next, this.written)) return;
    this.written = next;
    this.write(next);
  }
}
