// Who is writing on a group board, and the author name tags: their fading
// by the age of the author's latest object and their spreading so that no
// two overlap.

export const WRITING_TTL_MS = 2000;
export const AUTHOR_TAGS_MAX = 200;
export const TAG_HOLD_MS = 3000;
export const TAG_FADE_MS = 6000;
export const TAG_MIN_ALPHA = 0.35;
const TAG_H = 26;
const TAG_MOVES = 12;

export interface AuthorInk {
  uid: string;
  name: string;
  count: number;
}

export interface AuthorTag {
  id: string;
  uid: string;
  name: string;
  x: number;
  y: number;
  alpha: number;
}

/** 1 up to 3 s, then down to 0.35 over 6 s; unknown age → 0.35. */
export function tagAlpha(age: number | null | undefined): number {
  if (age === null || age === undefined || !Number.isFinite(age)) return TAG_MIN_ALPHA;
  if (age <= TAG_HOLD_MS) return 1;
  return Math.max(TAG_MIN_ALPHA, 1 - (1 - TAG_MIN_ALPHA) * ((age - TAG_HOLD_MS) / TAG_FADE_MS));
}

const tagW = (t: AuthorTag) => 9 * t.name.length + 20;

function overlaps(a: AuthorTag, b: AuthorTag): boolean {
  return a.x < b.x + tagW(b) && b.x < a.x + tagW(a) && a.y < b.y + TAG_H && b.y < a.y + TAG_H;
}

/** In order of y then x, each tag moves down by its height while it overlaps one placed before (12 times at most). */
export function spreadTags(tags: readonly AuthorTag[]): AuthorTag[] {
  const order = [...tags].slice(0, AUTHOR_TAGS_MAX).sort((a, b) => a.y - b.y || a.x - b.x);
  const placed: AuthorTag[] = [];
  for (const t of order) {
    const tag = { ...t };
    for (let i = 0; i < TAG_MOVES && placed.some((p) => overlaps(tag, p)); i++) tag.y += TAG_H;
    placed.push(tag);
  }
  return placed;
}

export interface InkWritersTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(h: unknown): void;
}

/** Members who sent a live stroke frame within the last 2 s; the list changes only when someone starts or stops. */
export class InkWriters {
  private readonly last = new Map<string, number>();
  private snapshot: readonly string[] = [];
  private readonly subs = new Set<() => void>();
  private timer: unknown = null;

  constructor(
    private readonly timers: InkWritersTimers,
    private readonly now: () => number = Date.now,
  ) {}

  note(uid: string): void {
    if (!uid) return;
    const fresh = !this.last.has(uid);
    this.last.delete(uid);
    this.last.set(uid, this.now());
    if (fresh) this.publish();
    this.arm();
  }

  getSnapshot = (): readonly string[] => this.snapshot;

  subscribe = (cb: () => void): (() => void) => {
    this.subs.add(cb);
    return () => this.subs.delete(cb);
  };

  dispose(): void {
    if (this.timer !== null) this.timers.clearTimeout(this.timer);
    this.timer = null;
    this.subs.clear();
    this.last.clear();
  }

  private publish(): void {
    this.snapshot = Object.freeze([...this.last.keys()].sort());
    for (const cb of [...this.subs]) cb();
  }

  /** One timer, for the oldest entry's expiry (the map keeps notes oldest first). */
  private arm(): void {
    if (this.timer !== null) this.timers.clearTimeout(this.timer);
    this.timer = null;
    const oldest = this.last.values().next();
    if (oldest.done) return;
    this.timer = this.timers.setTimeout(() => this.sweep(), Math.max(0, oldest.value + WRITING_TTL_MS - this.now()));
  }

  private sweep(): void {
    this.timer = null;
    const t = this.now();
    let gone = false;
    for (const [uid, at] of this.last) {
      if (t - at < WRITING_TTL_MS) break;
      this.last.delete(uid);
      gone = true;
    }
    if (gone) this.publish();
    this.arm();
  }
}
