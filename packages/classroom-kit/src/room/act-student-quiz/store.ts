// The quiz of one room mount, kept outside the screen tree so that taps and
// keystrokes redraw only the overlay. It merges the activities read with the
// run's detail, keeps the draft and the outbox, and owns every quiz timer.

import { ActivityClock } from '../activities/clock';
import {
  QUIZ_DRAFT_SAVE_MS,
  QUIZ_DROP_REASONS,
  QUIZ_EXPIRED_POLL_MS,
  QUIZ_GRACE_MS,
  QUIZ_POS_KEY,
  QUIZ_RESUMED_MS,
  QUIZ_SAVE_RETRY_MS,
  QUIZ_SHORT_MAX,
  QUIZ_WAIT_POLL_MS,
} from '../quiz-stars/constants';
import {
  cleanShortText,
  hsQuizScreen,
  mergeQuizRun,
  quizAnswered,
  quizAnswerEmpty,
  quizLoadRetryMs,
  quizResumeIndex,
  type HsQuizScreen,
} from '../quiz-stars/rules';
import type { QuizAnswerView, QuizRunDetailView, QuizRunItemView, QuizRunView, StudentQuizBackend } from '../quiz-stars/types';
import { reasonOf } from '../quiz-stars/types';
import { QuizOutbox, type QuizOutboxEntry } from './outbox';

export interface QuizDraft {
  runId: string;
  answers: ReadonlyMap<string, QuizAnswerView>;
  index: number;
}

export interface HsQuizState {
  detail: QuizRunDetailView | null;
  draft: QuizDraft | null;
  seen: string | null;
  reopened: string | null;
  resumed: { seq: number; k: number } | null;
  mathOpen: boolean;
  sending: boolean;
  reload: number;
  inTime: string | null;
}

export interface HsQuizInput {
  run: QuizRunView | null;
  /** Server time of the activities read, or '' when unknown. */
  serverNow: string;
  offline: boolean;
  quickCheckOpen: boolean;
}

export interface HsQuizDeps {
  backend: StudentQuizBackend | null;
  clock?: ActivityClock;
  random?: () => number;
  storage?: () => Storage | null;
  /** Re-reads the session's activities (the waiting screen's refresh). */
  refetch?: () => void;
  visible?: () => boolean;
}

type Timer = ReturnType<typeof setTimeout>;

const defaultStorage = (): Storage | null => {
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
};

export class HsQuizStore {
  private s: HsQuizState = { detail: null, draft: null, seen: null, reopened: null, resumed: null, mathOpen: false, sending: false, reload: 0, inTime: null };
  private readonly subs = new Set<() => void>();
  private readonly clock: ActivityClock;
  private readonly random: () => number;
  private readonly storage: () => Storage | null;
  private input: HsQuizInput = { run: null, serverNow: '', offline: false, quickCheckOpen: false };
  private outbox: { runId: string; box: QuizOutbox } | null = null;
  /** Items changed since they were last queued. */
  private dirty = new Set<string>();
  private flushing = false;
  private submitting = false;
  private timerFor: string | null = null;
  private readKey = '';
  private readSeq = 0;
  private attempt = 0;
  private bandSeq = 0;
  private readonly sawRunning = new Set<string>();
  private readonly handedWhileRunning = new Set<string>();
  private wasOffline = false;
  private limitKey = '';
  private shortTimer: Timer | null = null;
  private retryTimer: Timer | null = null;
  private loadTimer: Timer | null = null;
  private limitTimer: Timer | null = null;
  private bandTimer: Timer | null = null;
  private waitTimer: ReturnType<typeof setInterval> | null = null;
  private disposed = false;
  onEnded: (submitted: boolean) => void = () => {};

  constructor(private readonly deps: HsQuizDeps) {
    this.clock = deps.clock ?? new ActivityClock();
    this.random = deps.random ?? Math.random;
    this.storage = deps.storage ?? defaultStorage;
  }

  // ---- reading ----

  subscribe = (f: () => void): (() => void) => {
    this.subs.add(f);
    return () => this.subs.delete(f);
  };

  getState = (): HsQuizState => this.s;

  get hasBackend(): boolean {
    return !!this.deps.backend;
  }

  /** The activities' run merged with the latest detail of the same id. */
  run(): QuizRunView | null {
    return mergeQuizRun(this.input.run, this.s.detail);
  }

  screen(): HsQuizScreen {
    return hsQuizScreen({ run: this.run(), hasBackend: this.hasBackend, seen: this.s.seen, reopened: this.s.reopened, quickCheckOpen: this.input.quickCheckOpen });
  }

  /** Items of the current run, once read. */
  items(): readonly QuizRunItemView[] {
    const d = this.s.detail;
    const r = this.input.run;
    return d && r && d.run.id === r.id ? d.items : [];
  }

  openItem(): QuizRunItemView | null {
    const dr = this.s.draft;
    return dr && dr.runId === this.input.run?.id ? (this.items()[dr.index] ?? null) : null;
  }

  anyAnswered(): boolean {
    const dr = this.s.draft;
    if (!dr || dr.runId !== this.input.run?.id) return false;
    return this.items().some((it) => quizAnswered(it.kind, dr.answers.get(it.id)));
  }

  serverNowMs(): number | null {
    const sn = this.input.serverNow;
    if (!sn || !Number.isFinite(Date.parse(sn))) return null;
    return this.clock.serverTimeMs(sn);
  }

  /** Outbox entries, for tests and the waiting screen. */
  pending(): QuizOutboxEntry[] {
    return this.outbox?.box.list() ?? [];
  }

  private set(patch: Partial<HsQuizState>): void {
    this.s = { ...this.s, ...patch };
    for (const f of this.subs) f();
  }

  // ---- input from the room ----

  sync(input: HsQuizInput): void {
    if (this.disposed) return;
    const prev = this.input;
    this.input = input;
    const id = input.run?.id ?? null;
    if (id && this.outbox?.runId !== id) {
      this.outbox = { runId: id, box: new QuizOutbox() };
      this.dirty = new Set();
      this.clear('shortTimer');
      this.clear('retryTimer');
    }
    // A quick check opening over a reopened result closes it for good.
    if (input.quickCheckOpen && !prev.quickCheckOpen && this.s.reopened && this.s.reopened === id) this.set({ reopened: null, seen: id });
    this.evaluate();
  }

  private evaluate(): void {
    if (this.disposed) return;
    const read = this.input.run;
    const run = this.run();
    if (run) {
      if (run.state === 'RUNNING') {
        this.sawRunning.add(run.id);
        if (run.mySubmitted) this.handedWhileRunning.add(run.id);
      }
      if (run.state === 'ENDED' && this.s.seen !== run.id && this.s.reopened !== run.id) {
        this.set({ seen: run.id });
        if (this.sawRunning.has(run.id) && !this.input.quickCheckOpen) this.onEnded(this.handedWhileRunning.has(run.id) || run.mySubmitted);
      }
    }
    // One run read per change of the key.
    const key = read && this.deps.backend ? `${read.id}|${read.state}|${read.mySubmitted}|${this.s.reload}` : '';
    if (key !== this.readKey) {
      this.readKey = key;
      this.clear('loadTimer');
      if (read && key) void this.readRun(read.id);
    }
    const screen = this.screen();
    const back = this.wasOffline && !this.input.offline;
    this.wasOffline = this.input.offline;
    if (back && screen === 'answering') this.reconnected();
    this.scheduleLimit(screen, run);
    this.scheduleWait(screen, run);
  }

  private async readRun(runId: string): Promise<void> {
    const seq = ++this.readSeq;
    try {
      const d = await this.deps.backend!.quizRun(runId);
      if (seq !== this.readSeq || this.disposed) return;
      this.attempt = 0;
      if (d) this.applyDetail(d);
    } catch (e) {
      if (seq !== this.readSeq || this.disposed || reasonOf(e)) return;
      this.loadTimer = setTimeout(() => this.bump(), quizLoadRetryMs(this.attempt++, this.random));
    }
  }

  private bump(): void {
    this.set({ reload: this.s.reload + 1 });
    this.evaluate();
  }

  applyDetail(d: QuizRunDetailView): void {
    const patch: Partial<HsQuizState> = { detail: d };
    if (d.run.state === 'RUNNING' && d.run.mySubmitted && this.timerFor !== d.run.id) patch.inTime = d.run.id;
    if (this.s.draft?.runId !== d.run.id && d.items.length > 0) {
      const answers = new Map(d.mine.map((m) => [m.itemId, m.answer]));
      const index = quizResumeIndex(d.items, answers, this.readPos(d.run.id));
      patch.draft = { runId: d.run.id, answers, index };
      const saved = d.items.some((it) => quizAnswered(it.kind, answers.get(it.id)));
      const handed = d.run.mySubmitted || (this.input.run?.id === d.run.id && this.input.run.mySubmitted);
      if (saved && !handed) this.raiseBand(index + 1, patch);
    }
    this.set(patch);
    this.evaluate();
  }

  private raiseBand(k: number, patch?: Partial<HsQuizState>): void {
    const resumed = { seq: ++this.bandSeq, k };
    if (patch) patch.resumed = resumed;
    else this.set({ resumed });
    this.clear('bandTimer');
    this.bandTimer = setTimeout(() => {
      this.bandTimer = null;
      if (this.s.resumed?.seq === resumed.seq) this.set({ resumed: null });
    }, QUIZ_RESUMED_MS);
  }

  // ---- answering ----

  private canAnswer(): boolean {
    return this.screen() === 'answering' && !this.s.sending && !!this.openItem();
  }

  setAnswer(answer: QuizAnswerView): void {
    if (!this.canAnswer()) return;
    const item = this.openItem()!;
    const dr = this.s.draft!;
    const a = item.kind === 'SHORT' ? { choiceIds: [], tf: null, text: cleanShortText(answer.text ?? '').slice(0, QUIZ_SHORT_MAX) } : answer;
    const answers = new Map(dr.answers);
    answers.set(item.id, a);
    this.dirty.add(item.id);
    this.clear('shortTimer');
    this.set({ draft: { ...dr, answers } });
    if (item.kind === 'SHORT') {
      this.shortTimer = setTimeout(() => {
        this.shortTimer = null;
        this.saveDraft(item.id);
      }, QUIZ_DRAFT_SAVE_MS);
    } else {
      this.queueItem(item.id);
      void this.flush();
    }
    this.evaluate();
  }

  /** The pending short-answer save: nothing once a hand-in is in flight. */
  private saveDraft(itemId: string): void {
    if (this.submitting || !this.dirty.has(itemId)) return;
    this.queueItem(itemId);
    void this.flush();
  }

  private queueItem(itemId: string): void {
    const a = this.s.draft?.answers.get(itemId);
    if (!a || !this.outbox) return;
    this.outbox.box.queue(itemId, a);
    this.dirty.delete(itemId);
  }

  /** Sends the outbox in order, one flush at a time. */
  async flush(): Promise<void> {
    if (this.flushing) return;
    this.flushing = true;
    try {
      for (;;) {
        const ob = this.outbox;
        const backend = this.deps.backend;
        const first = ob?.box.list()[0];
        if (!backend || !ob || !first || this.disposed) break;
        try {
          await backend.saveQuizAnswer(ob.runId, first.itemId, first.answer);
          ob.box.ack(first.itemId, first.answer);
        } catch (e) {
          const r = reasonOf(e);
          if (r && QUIZ_DROP_REASONS.includes(r)) {
            ob.box.ack(first.itemId, first.answer);
            continue;
          }
          // Kept for the next flush; while online that is a few seconds from now.
          if (!this.input.offline && !this.retryTimer && !this.disposed) {
            this.retryTimer = setTimeout(() => {
              this.retryTimer = null;
              void this.flush();
            }, Math.floor(QUIZ_SAVE_RETRY_MS * (0.5 + this.random())));
          }
          break;
        }
      }
    } finally {
      this.flushing = false;
    }
  }

  go(delta: -1 | 1): void {
    if (!this.canAnswer()) return;
    const dr = this.s.draft!;
    const next = dr.index + delta;
    if (next < 0 || next >= this.items().length) return;
    const open = this.openItem()!;
    if (this.dirty.has(open.id)) {
      this.clear('shortTimer');
      this.queueItem(open.id);
    }
    void this.flush();
    this.writePos(dr.runId, next);
    this.set({ draft: { ...dr, index: next }, mathOpen: false });
    this.evaluate();
  }

  async submit(byTimer = false): Promise<void> {
    const run = this.run();
    const backend = this.deps.backend;
    if (!backend || !run || this.submitting || !this.outbox || this.outbox.runId !== run.id) return;
    if (byTimer) this.timerFor = run.id;
    const open = this.openItem();
    const dr = this.s.draft;
    // The open question goes with the hand-in when answered; a cleared one as a blank save.
    if (open && dr && (quizAnswered(open.kind, dr.answers.get(open.id)) || this.dirty.has(open.id))) this.queueItem(open.id);
    this.clear('shortTimer');
    const box = this.outbox.box;
    const drained = box.drain();
    const blanks = drained.filter((e) => quizAnswerEmpty(e.answer));
    const last = drained.filter((e) => !quizAnswerEmpty(e.answer));
    this.submitting = true;
    this.set({ sending: true });
    try {
      for (const b of blanks) {
        try {
          await backend.saveQuizAnswer(run.id, b.itemId, b.answer);
        } catch (e) {
          const r = reasonOf(e);
          if (!r || !QUIZ_DROP_REASONS.includes(r)) throw e;
        }
      }
      const d = await backend.submitQuiz(run.id, last);
      if (this.disposed) return;
      this.set({ detail: d, mathOpen: false, ...(this.timerFor !== run.id ? { inTime: run.id } : {}) });
    } catch (e) {
      // Nothing is lost: what was drained goes back unless a newer answer took its place.
      for (const x of drained) if (!box.has(x.itemId)) box.queue(x.itemId, x.answer);
      if (reasonOf(e)) this.set({ reload: this.s.reload + 1 });
    } finally {
      this.submitting = false;
      if (!this.disposed) {
        this.set({ sending: false });
        this.evaluate();
      }
    }
  }

  close(): void {
    const id = this.run()?.id ?? null;
    this.set({ seen: id, reopened: null });
    this.evaluate();
  }

  reopen(runId?: string): void {
    const id = runId ?? this.run()?.id ?? null;
    this.set({ reopened: id, seen: null });
    this.evaluate();
  }

  setMathOpen(open: boolean): void {
    if (open !== this.s.mathOpen) this.set({ mathOpen: open });
  }

  recheck(): void {
    this.bump();
  }

  /** Back online while answering: send what waits, read the run again, tell where to go on. */
  reconnected(): void {
    void this.flush();
    this.raiseBand((this.s.draft?.index ?? 0) + 1);
    this.bump();
  }

  // ---- timers ----

  private scheduleLimit(screen: HsQuizScreen, run: QuizRunView | null): void {
    const now = this.serverNowMs();
    const ends = run?.endsAt ? Date.parse(run.endsAt) : Number.NaN;
    const any = this.anyAnswered() || (run?.myAnswered ?? 0) > 0;
    const on = screen === 'answering' && run && now !== null && Number.isFinite(ends);
    const key = on ? `${run.id}|${run.endsAt}|${this.input.serverNow}|${any}` : '';
    if (key === this.limitKey) return;
    this.limitKey = key;
    this.clear('limitTimer');
    if (!on) return;
    if (any) {
      this.limitTimer = setTimeout(() => {
        this.limitTimer = null;
        void this.submit(true);
      }, Math.max(0, ends - now));
      return;
    }
    // Nothing answered: the server closes the run lazily once read after the grace.
    const poll = (): void => {
      this.limitTimer = setTimeout(() => {
        this.limitTimer = null;
        this.bump();
        if (this.limitKey === key) poll();
      }, QUIZ_EXPIRED_POLL_MS);
    };
    this.limitTimer = setTimeout(() => {
      this.limitTimer = null;
      const k = this.limitKey;
      this.bump();
      if (this.limitKey === k) poll();
    }, Math.max(0, ends + QUIZ_GRACE_MS - now));
  }

  private scheduleWait(screen: HsQuizScreen, run: QuizRunView | null): void {
    const on = screen === 'sent' && run?.state === 'RUNNING';
    if (on && !this.waitTimer) {
      this.waitTimer = setInterval(() => {
        if (this.deps.visible?.() ?? globalThis.document?.visibilityState !== 'hidden') this.deps.refetch?.();
      }, QUIZ_WAIT_POLL_MS);
    } else if (!on && this.waitTimer) {
      clearInterval(this.waitTimer);
      this.waitTimer = null;
    }
  }

  private clear(name: 'shortTimer' | 'retryTimer' | 'loadTimer' | 'limitTimer' | 'bandTimer'): void {
    const t = this[name];
    if (t) clearTimeout(t);
    this[name] = null;
  }

  dispose(): void {
    this.disposed = true;
    for (const n of ['shortTimer', 'retryTimer', 'loadTimer', 'limitTimer', 'bandTimer'] as const) this.clear(n);
    if (this.waitTimer) clearInterval(this.waitTimer);
    this.waitTimer = null;
    this.subs.clear();
  }

  // ---- the open index across room rebuilds ----

  private readPos(runId: string): unknown {
    try {
      const raw = this.storage()?.getItem(QUIZ_POS_KEY);
      const o = raw ? (JSON.parse(raw) as Record<string, unknown>) : null;
      return o && typeof o === 'object' ? o[runId] : undefined;
    } catch {
      return undefined;
    }
  }

  private writePos(runId: string, index: number): void {
    try {
      this.storage()?.setItem(QUIZ_POS_KEY, JSON.stringify({ [runId]: index }));
    } catch {
      // Storage that refuses access only costs the remembered index.
    }
  }
}
