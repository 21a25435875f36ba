// A student's player following the class: the driver built for the shown
// item (and rebuilt after a failed load), the follow step every two seconds
// and whenever the teacher's command changes, the health frames, and the
// snapshot the view draws. Every driver answer is checked against the
// driver it came from: a late answer from a destroyed one changes nothing.

import type { PlaybackView } from '../sync/flags';
import type { StageTab } from '../stage/types';
import { driftAction, isStalled, PLAYBACK_CHECK_MS, playbackPosition, retryDelayMs, SNAP_EVERY_MS, youtubeIdOf, type PlaybackState } from '../../logic/playback';
import type { DriverHooks, MediaDriver, MediaTimers } from './driver';
import { HealthReporter, type HealthReason, type HealthSink } from './health';

export type MediaKind = 'audio' | 'youtube' | 'web';

export interface MediaItem {
  kind: MediaKind;
  materialId: string;
  /** The audio's signed address, or the page's or video's link. */
  url: string | null;
  videoId: string | null;
  durationMs: number;
}

export interface DriverSnap {
  ready: boolean;
  playing: boolean;
  timeMs: number;
  durationMs: number;
  /** The material the snapshot was taken from. */
  key: string;
}

export interface MediaState {
  snap: DriverSnap;
  /** The machine refused to start playback by itself. */
  failed: boolean;
  /** The driver failed to load; a rebuild is on its way. */
  broken: boolean;
  attempt: number;
  /** A video link of no known form: nothing is built. */
  badLink: boolean;
}

export interface FollowStage {
  playbackOf(id: string): PlaybackView;
  serverNowMs(): number;
  reloadTabs(): Promise<void>;
  tab(id: string): StageTab | undefined;
  subscribe(cb: () => void): () => void;
  mainSync: HealthSink & { subscribe(cb: () => void): () => void };
}

export interface FollowerOptions {
  stage: FollowStage;
  boardId: string;
  timers: MediaTimers;
  /** The local monotonic clock. */
  now(): number;
  build(item: MediaItem, hooks: DriverHooks): MediaDriver;
  /** Whether the document is seen (the progress line is redrawn only then). */
  visible?(): boolean;
}

export function mediaItemOf(tab: StageTab | undefined): MediaItem | null {
  const m = tab?.media;
  if (!m || tab.deleted) return null;
  const url = m.kind === 'audio' ? m.mediaUrl : m.sourceUrl;
  return { kind: m.kind, materialId: m.materialId, url, videoId: m.kind === 'youtube' ? youtubeIdOf(url ?? '') : null, durationMs: m.durationMs };
}

const NO_SNAP: DriverSnap = { ready: false, playing: false, timeMs: 0, durationMs: 0, key: '' };

export class MediaFollower {
  private state: MediaState = { snap: NO_SNAP, failed: false, broken: false, attempt: 0, badLink: false };
  private readonly listeners = new Set<() => void>();
  private driver: MediaDriver | null = null;
  private driverKey = '';
  private gen = 0;
  private item: MediaItem | null = null;
  private readonly health: HealthReporter;
  private lastPos = Number.NaN;
  private movedAt = 0;
  private inRow = 0;
  private lastView: PlaybackView | null = null;
  private stepTimer: unknown = null;
  private snapTimer: unknown = null;
  private retryTimer: unknown = null;
  private offs: (() => void)[] = [];
  private running = false;
  /** Seeks asked of drivers (the benchmark counts them per check). */
  seeks = 0;

  constructor(private readonly o: FollowerOptions) {
    this.health = new HealthReporter(o.stage.mainSync, o.boardId);
  }

  get frames(): number {
    return this.health.sent;
  }

  getState = (): MediaState => this.state;

  subscribe = (cb: () => void): (() => void) => {
    this.listeners.add(cb);
    return () => void this.listeners.delete(cb);
  };

  /** The current driver (tests and the tap button reach it). */
  current(): MediaDriver | null {
    return this.driver;
  }

  start(): void {
    if (this.running) return;
    this.running = true;
    this.offs = [this.o.stage.subscribe(() => this.onStage()), this.o.stage.mainSync.subscribe(() => this.onCommand())];
    this.onStage();
    this.lastView = this.o.stage.playbackOf(this.o.boardId);
    this.armStep(0);
  }

  stop(): void {
    if (!this.running) return;
    this.running = false;
    for (const off of this.offs) off();
    this.offs = [];
    for (const k of ['stepTimer', 'snapTimer', 'retryTimer'] as const) this.cancel(k);
    this.drop();
  }

  /** The target of the class now: position, whether it ended, and the state to follow. */
  target(): { ms: number; ended: boolean; state: PlaybackState; view: PlaybackView; durationMs: number } {
    const view = this.o.stage.playbackOf(this.o.boardId);
    const durationMs = this.item?.durationMs || this.driver?.durationMs() || 0;
    const t = playbackPosition({ ...view, serverNowMs: this.o.stage.serverNowMs(), elapsedMs: 0, durationMs });
    return { ...t, state: t.ended ? 'PAUSED' : view.state, view, durationMs };
  }

  /** The follow step. */
  step = (): void => {
    const d = this.driver;
    if (!d || !this.running) return;
    if (this.state.broken) {
      this.report(false, 'ERROR');
      return;
    }
    const now = this.o.now();
    const t = this.target();
    const pos = d.timeMs();
    if (pos !== this.lastPos) {
      this.lastPos = pos;
      this.movedAt = now;
    }
    const playing = d.playing();
    const stalled = t.state === 'PLAYING' && isStalled(playing, now - this.movedAt);
    const action = driftAction({ ready: d.ready(), localState: stalled ? 'PAUSED' : playing ? 'PLAYING' : 'PAUSED', localMs: pos, targetState: t.state, targetMs: t.ms });
    if (action === 'wait') {
      if (t.state === 'PLAYING') this.report(false, 'LOADING');
      return;
    }
    this.inRow = action === 'stay' && !stalled ? 0 : this.inRow + 1;
    // The first correction after a new command is normal; a second in a row is not.
    const lagging = stalled || (action !== 'stay' && this.inRow >= 2);
    if (action === 'seek' || action === 'play' || action === 'pause') {
      d.seek(t.ms);
      this.seeks++;
      this.lastPos = d.timeMs();
      this.movedAt = now;
    }
    if (action === 'pause') d.pause();
    if (action === 'play') {
      const gen = this.gen;
      d.play().then(
        () => {
          if (gen !== this.gen) return;
          this.patch({ failed: stalled && !d.playing() });
          if (lagging) this.report(false, 'BLOCKED');
          else if (d.playing()) this.report(true);
          this.refresh();
        },
        () => {
          if (gen !== this.gen) return;
          this.patch({ failed: true });
          this.report(false, 'BLOCKED');
        },
      );
    } else if (lagging) this.report(false, 'BLOCKED');
    else if (action === 'stay' && (t.state !== 'PLAYING' || playing)) {
      if (playing) this.patch({ failed: false });
      this.report(true);
    }
    this.refresh();
  };

  /** "Play with the class": a gesture the machine lets start playback. */
  tapPlay(): Promise<void> {
    const d = this.driver;
    if (!d) return Promise.resolve();
    const gen = this.gen;
    d.seek(this.target().ms);
    this.seeks++;
    return d.play().then(
      () => {
        if (gen !== this.gen) return;
        this.patch({ failed: false });
        this.refresh();
      },
      () => {},
    );
  }

  // ---- drivers ----

  private onStage(): void {
    if (!this.running) return;
    this.item = mediaItemOf(this.o.stage.tab(this.o.boardId));
    this.ensureDriver();
  }

  private onCommand(): void {
    if (!this.running) return;
    const view = this.o.stage.playbackOf(this.o.boardId);
    if (view === this.lastView) return;
    const l = this.lastView;
    this.lastView = view;
    if (l && l.seq === view.seq && l.state === view.state && l.positionMs === view.positionMs && l.atMs === view.atMs) return;
    this.armStep(0);
  }

  private ensureDriver(): void {
    const it = this.item;
    const badLink = !!it && it.kind === 'youtube' && !it.videoId;
    const key = !it ? '' : badLink ? `bad|${it.materialId}|${it.url}` : `${it.kind}|${it.materialId}|${it.videoId ?? ''}|${this.state.attempt}`;
    if (key === this.driverKey) return;
    this.drop();
    this.driverKey = key;
    this.patch({ failed: false });
    if (badLink) {
      this.patch({ badLink: true, snap: { ...NO_SNAP, key: it!.materialId } });
      this.report(false, 'ERROR');
      return;
    }
    this.patch({ badLink: false });
    if (!it) return;
    const gen = ++this.gen;
    const hooks: DriverHooks = {
      onChange: () => gen === this.gen && this.refresh(),
      onError: () => gen === this.gen && this.breakDown(),
    };
    this.driver = this.o.build(it, hooks);
    // The student has no volume control: full and unmuted.
    this.driver.setVolume(1, false);
    this.lastPos = Number.NaN;
    this.inRow = 0;
    this.refresh();
    this.armStep(0);
  }

  private drop(): void {
    this.gen++;
    this.driver?.destroy();
    this.driver = null;
    this.driverKey = '';
  }

  private breakDown(): void {
    if (this.state.broken) return;
    this.patch({ broken: true });
    this.report(false, 'ERROR');
    this.cancel('retryTimer');
    const kind = this.item?.kind;
    this.retryTimer = this.o.timers.setTimeout(async () => {
      this.retryTimer = null;
      // An audio address expires: read the tabs again for a fresh one.
      if (kind === 'audio') {
        try {
          await this.o.stage.reloadTabs();
        } catch {
          // The rebuild goes on with what is known.
        }
      }
      if (!this.running) return;
      this.item = mediaItemOf(this.o.stage.tab(this.o.boardId));
      this.patch({ broken: false, attempt: this.state.attempt + 1 });
      this.ensureDriver();
    }, retryDelayMs(this.state.attempt));
  }

  // ---- snapshot and timers ----

  private refresh(): void {
    const d = this.driver;
    const key = this.item?.materialId ?? '';
    const snap: DriverSnap = d ? { ready: d.ready(), playing: d.playing(), timeMs: d.timeMs(), durationMs: d.durationMs(), key } : { ...NO_SNAP, key };
    const s = this.state.snap;
    if (s.ready !== snap.ready || s.playing !== snap.playing || s.timeMs !== snap.timeMs || s.durationMs !== snap.durationMs || s.key !== snap.key) this.patch({ snap });
    this.armSnap(snap.playing);
  }

  private armStep(ms: number): void {
    this.cancel('stepTimer');
    if (!this.running) return;
    this.stepTimer = this.o.timers.setTimeout(() => {
      this.stepTimer = null;
      this.step();
      this.armStep(PLAYBACK_CHECK_MS);
    }, ms);
  }

  private armSnap(playing: boolean): void {
    if (!playing || !this.running) {
      this.cancel('snapTimer');
      return;
    }
    if (this.snapTimer !== null) return;
    this.snapTimer = this.o.timers.setTimeout(() => {
      this.snapTimer = null;
      if (this.o.visible?.() === false) this.armSnap(true);
      else this.refresh();
    }, SNAP_EVERY_MS);
  }

  private report(ok: boolean, reason: HealthReason = ''): void {
    this.health.report(ok, reason);
  }

  private cancel(k: 'stepTimer' | 'snapTimer' | 'retryTimer'): void {
    if (this[k] !== null) this.o.timers.clearTimeout(this[k]);
    this[k] = null;
  }

  private patch(p: Partial<MediaState>): void {
    const next = { ...this.state, ...p };
    if ((Object.keys(p) as (keyof MediaState)[]).every((k) => next[k] === this.state[k])) return;
    this.state = next;
    for (const cb of [...this.listeners]) cb();
  }
}
