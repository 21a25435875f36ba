// Test doubles of the media player: a driver whose clock is the test's, and
// a stage with one media tab whose command and tab list a test sets.

import type { PlaybackView } from '../sync/flags';
import { bareTab } from '../stage/rules';
import type { StageTab } from '../stage/types';
import type { DriverHooks, MediaDriver } from './driver';
import type { FollowStage, MediaItem } from './follower';

export class FakeDriver implements MediaDriver {
  isReady = false;
  isPlaying = false;
  /** Playback speed while playing: 1 follows the clock, 0 is a frozen picture. */
  rate = 1;
  /** The machine refuses play() without a gesture. */
  blocked = false;
  destroyed = false;
  seeks: number[] = [];
  pendingPlay: { resolve(): void; reject(e: unknown): void } | null = null;
  /** Answer play() later, by hand. */
  holdPlay = false;
  volume: [number, boolean] | null = null;
  private base = 0;
  private since = 0;
  constructor(
    readonly item: MediaItem,
    readonly hooks: DriverHooks,
    private readonly now: () => number,
    readonly lengthMs = 0,
  ) {}
  ready = () => this.isReady;
  playing = () => this.isPlaying;
  timeMs = () => (this.isPlaying ? this.base + (this.now() - this.since) * this.rate : this.base);
  durationMs = () => (this.isReady ? this.lengthMs : 0);
  play = (): Promise<void> => {
    if (this.holdPlay) return new Promise((resolve, reject) => (this.pendingPlay = { resolve, reject }));
    if (this.blocked) return Promise.reject(new Error('NotAllowedError'));
    this.start();
    return Promise.resolve();
  };
  start(): void {
    if (this.isPlaying) return;
    this.since = this.now();
    this.isPlaying = true;
  }
  pause = () => {
    this.base = this.timeMs();
    this.isPlaying = false;
  };
  seek = (ms: number) => {
    this.seeks.push(ms);
    this.base = ms;
    this.since = this.now();
  };
  setVolume = (v: number, muted: boolean) => void (this.volume = [v, muted]);
  destroy = () => void (this.destroyed = true);
}

export class FakeMediaStage implements FollowStage {
  view: PlaybackView = { state: 'UNSPECIFIED', positionMs: 0, atMs: null, seq: 0 };
  tabs: StageTab[];
  frames: { boardId: string; ok: boolean; reason: string }[] = [];
  /** The sync takes frames (it refuses while offline). */
  online = true;
  reads = 0;
  /** What the next tab read gives the tab's audio address. */
  nextUrl: string | null = null;
  serverOffset = 0;
  private readonly subs = new Set<() => void>();
  private readonly mainSubs = new Set<() => void>();
  constructor(
    tab: StageTab,
    private readonly now: () => number,
  ) {
    this.tabs = [tab];
  }
  playbackOf = () => this.view;
  serverNowMs = () => this.now() + this.serverOffset;
  tab = (id: string) => this.tabs.find((t) => t.boardId === id);
  subscribe = (cb: () => void) => {
    this.subs.add(cb);
    return () => void this.subs.delete(cb);
  };
  reloadTabs = async () => {
    this.reads++;
    if (this.nextUrl) this.setTab({ media: { ...this.tabs[0]!.media!, mediaUrl: this.nextUrl } });
  };
  mainSync = {
    subscribe: (cb: () => void) => {
      this.mainSubs.add(cb);
      return () => void this.mainSubs.delete(cb);
    },
    sendPlaybackHealth: (boardId: string, ok: boolean, reason: string) => {
      if (!this.online) return false;
      this.frames.push({ boardId, ok, reason });
      return true;
    },
  };
  command(v: Partial<PlaybackView>): void {
    this.view = { ...this.view, seq: this.view.seq + 1, ...v };
    for (const cb of [...this.mainSubs]) cb();
  }
  setTab(patch: Partial<StageTab>): void {
    this.tabs = [{ ...this.tabs[0]!, ...patch }];
    for (const cb of [...this.subs]) cb();
  }
}

export const mediaTab = (kind: 'audio' | 'youtube' | 'web', o: Partial<StageTab> = {}): StageTab =>
  bareTab({
    boardId: 'tab-media',
    kind: 'material',
    tabIdx: 1,
    title: 'bai-hat.mp3',
    media: {
      kind,
      materialId: 'mat-1',
      sourceUrl: kind === 'youtube' ? 'https://youtu.be/dQw4w9WgXcQ' : kind === 'web' ? 'https://example.org/bai' : null,
      mediaUrl: kind === 'audio' ? 'https://files.example/a.mp3?sig=1' : null,
      durationMs: 0,
      playback: null,
    },
    ...o,
  });
