// One person's own share, from the chooser to the end: a plain class with
// get-state and subscribe, driven by presses, slot events and slot reads.
// The start sequence is asynchronous; each start takes a new generation
// number and every step checks that its attempt is still the current one, so
// a late chooser answer is stopped and a late slot is released.

import type { RoomEvent } from 'livekit-client';
import type { SdkPermissions } from '../livekit/room-sdk';
import { keepScreenTrack, SHARE_CAPTURE, sharePublishOptions, waitForScreenRight, type DisplayMedia, type ShareTimers } from './capture';
import {
  captureProblemOf,
  isOwnWindow,
  lostSlotFallback,
  lostSlotNotice,
  serverEndOf,
  slotCheckOf,
  sourceLabelOf,
  startErrorNotice,
  SHARE_OPEN_TIMEOUT_MS,
  SHARE_PICK_TIMEOUT_MS,
  SHARE_TRACK_GRACE_MS,
  type CaptureProblem,
  type MyShare,
  type OwnShareRef,
  type ShareBackend,
  type ShareEvent,
  type ShareNotice,
  type ShareSlot,
  type ShareStartError,
  type Surface,
} from './model';

/** What the share needs of the media room. */
export interface ShareRoom {
  readonly localParticipant: {
    readonly permissions?: SdkPermissions;
    publishTrack?(track: MediaStreamTrack, options?: object): Promise<unknown>;
    unpublishTrack?(track: MediaStreamTrack, stopOnUnpublish?: boolean): Promise<unknown>;
  };
  on(event: RoomEvent, listener: (...args: never[]) => void): unknown;
  off(event: RoomEvent, listener: (...args: never[]) => void): unknown;
}

/** Who may receive the screen: `open` once the stage shows it; null lifts the screen rule. */
export type ScreenAudience = (screen: { trackId: string; open: boolean } | null) => void;

export interface OwnShareDeps {
  me: string;
  room(): ShareRoom | null;
  backend(): ShareBackend | null;
  displayMedia: DisplayMedia | null;
  pickSurface?(surface: Surface): void;
  guardTitle?(): string | undefined;
  audience: ScreenAudience;
  timers: ShareTimers;
  notice(n: ShareNotice): void;
  /** The slot as last read and the latest event, for the texts of a refusal or a lost slot. */
  slot(): ShareSlot | null;
  event(): ShareEvent | null;
  callOf(sharerId: string, slot: ShareSlot | null): string | null;
  /** Staff shares name their source; a student's never does. */
  trackName?(label: { key: string; name?: string }): string | undefined;
}

export interface OwnShareState {
  mine: MyShare | null;
  problem: CaptureProblem | null;
  /** The published track while it is this share. */
  track: MediaStreamTrack | null;
}

export class StaleShareError extends Error {
  readonly code = 'SHARE_STALE';
}

/**
 * Asks for the slot. An answer with the student's own share that was just
 * ended (the server had not seen the stop yet) is stopped once and asked
 * again; the same answer twice is a failure.
 */
export async function claimSlot(backend: ShareBackend, me: string, justEnded: ReadonlySet<string>): Promise<ShareSlot> {
  const slot = await backend.start();
  if (slot.sharerId !== me || !justEnded.has(slot.shareId)) return slot;
  await backend.stop(slot.shareId).catch(() => {});
  const again = await backend.start();
  if (again.shareId === slot.shareId) throw new StaleShareError('the server answered with the share that was just ended');
  return again;
}

const startErrorOf = (e: unknown): ShareStartError =>
  e && typeof e === 'object' && typeof (e as { code?: unknown }).code === 'string' ? (e as ShareStartError) : { code: '' };

export class OwnShare {
  private state: OwnShareState = { mine: null, problem: null, track: null };
  private readonly listeners = new Set<() => void>();
  private gen = 0;
  private timer: unknown = null;
  private own: OwnShareRef | null = null;
  private confirmed = false;
  private staged = false;
  private trackId = '';
  private stopping: Promise<void> | null = null;
  private readonly ended = new Set<string>();
  private explainTimer: unknown = null;
  private explaining = false;
  private onTrackEnded: (() => void) | null = null;

  constructor(private readonly d: OwnShareDeps) {}

  getState = (): OwnShareState => this.state;
  subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  private set(change: Partial<OwnShareState>): void {
    this.state = { ...this.state, ...change };
    for (const fn of [...this.listeners]) fn();
  }

  private setMine(change: Partial<MyShare> | null): void {
    this.set({ mine: change === null ? null : ({ ...(this.state.mine ?? { phase: 'picking', shareId: null, label: null, staged: false }), ...change } as MyShare) });
  }

  dismissProblem = (): void => this.set({ problem: null });

  /** The stage shows (or no longer shows) the student's share: the audience follows. */
  setStaged(staged: boolean): void {
    if (staged === this.staged) return;
    this.staged = staged;
    if (this.state.mine) {
      this.setMine({ staged });
      if (this.own) this.d.audience({ trackId: this.trackId, open: staged });
    }
  }

  async start(opts: { surface?: Surface } = {}): Promise<void> {
    const room = this.d.room();
    const backend = this.d.backend();
    if (!room || !backend || this.state.track || this.state.mine) return;
    const gen = ++this.gen;
    const current = () => gen === this.gen;
    this.own = null;
    this.confirmed = false;
    this.set({ mine: { phase: 'picking', shareId: null, label: null, staged: false }, problem: null });
    this.arm(SHARE_PICK_TIMEOUT_MS, () => {
      if (!current() || this.state.mine?.phase !== 'picking') return;
      this.gen++;
      this.setMine(null);
      this.d.notice({ key: 'sharePickTimeout', tone: 'warn' });
    });

    // The system chooser (the surface first where the shell asks).
    let track: MediaStreamTrack;
    try {
      if (opts.surface && this.d.pickSurface) this.d.pickSurface(opts.surface);
      if (!this.d.displayMedia) throw Object.assign(new Error('no display capture'), { name: 'NotSupportedError' });
      const stream = await this.d.displayMedia(SHARE_CAPTURE);
      if (!current()) {
        for (const t of stream.getTracks()) t.stop();
        return;
      }
      track = keepScreenTrack(stream);
    } catch (e) {
      if (!current()) return;
      this.disarm();
      const kind = captureProblemOf(e);
      this.setMine(null);
      if (kind !== 'cancelled') this.set({ problem: kind });
      return;
    }

    // The app's own window in a capture-blocked session.
    const settings = track.getSettings?.() as { displaySurface?: string } | undefined;
    if (isOwnWindow(this.d.guardTitle?.(), settings?.displaySurface, track.label)) {
      track.stop();
      this.disarm();
      this.setMine(null);
      this.d.notice({ key: 'shareOwnWindow', tone: 'warn' });
      return;
    }

    // Accepted: opening, against its own clock.
    this.arm(SHARE_OPEN_TIMEOUT_MS, () => {
      if (!current() || this.state.mine?.phase === 'live') return;
      this.endShare(true);
      this.d.notice({ key: 'shareStartErr', tone: 'warn' });
    });
    this.set({ track: null });
    this.captured = track;
    this.onTrackEnded = () => {
      if (current()) this.stop();
    };
    track.addEventListener?.('ended', this.onTrackEnded);
    this.setMine({ phase: 'opening', label: sourceLabelOf(settings?.displaySurface, track.label) });

    // An earlier stop still on its way goes first.
    if (this.stopping) await this.stopping;
    if (!current()) return;

    // The slot.
    let slot: ShareSlot;
    try {
      slot = await claimSlot(backend, this.d.me, this.ended);
    } catch (e) {
      if (!current()) return;
      this.endShare(false);
      this.d.notice(startErrorNotice(startErrorOf(e), this.d.slot()));
      return;
    }
    if (!current()) {
      // Given up meanwhile: the late slot goes back.
      if (slot.sharerId === this.d.me) void backend.stop(slot.shareId).catch(() => {});
      return;
    }
    if (slot.sharerId !== this.d.me) {
      // A teacher took the slot right after.
      this.endShare(false);
      const name = this.d.callOf(slot.sharerId, slot);
      this.d.notice(name ? { key: 'shareTakenBy', vars: { name }, tone: 'warn' } : { key: 'shareTaken', tone: 'warn' });
      return;
    }
    this.own = { shareId: slot.shareId, startedAt: slot.startedAt || null, version: slot.version ?? null };
    this.setMine({ shareId: slot.shareId });

    // Only staff may receive the screen before it is published, then publish.
    this.trackId = '';
    this.d.audience({ trackId: '', open: this.staged });
    await waitForScreenRight(room, this.d.timers);
    if (!current()) return;
    let published: unknown;
    try {
      if (!room.localParticipant.publishTrack) throw new Error('this room cannot publish');
      const name = this.d.trackName?.((this.state.mine as MyShare | null)?.label ?? { key: 'shareSrcWindowAny' });
      published = await room.localParticipant.publishTrack(track, sharePublishOptions(name));
    } catch {
      if (!current()) return;
      this.endShare(true);
      this.explainLost();
      return;
    }
    if (!current()) {
      void room.localParticipant.unpublishTrack?.(track, true).catch(() => {});
      return;
    }
    this.disarm();
    this.trackId = (published as { trackSid?: string } | undefined)?.trackSid ?? '';
    this.d.audience({ trackId: this.trackId, open: this.staged });
    this.set({ track });
    this.setMine({ phase: 'live', staged: this.staged });
  }

  private captured: MediaStreamTrack | null = null;

  /** The student's stop: ends the share telling the server; while picking, drops the attempt. */
  stop = (): void => {
    if (this.captured || this.own) {
      this.endShare(true);
      return;
    }
    if (this.state.mine) {
      // The system chooser cannot be closed from the page: a late choice is stopped at once.
      this.gen++;
      this.disarm();
      this.setMine(null);
    }
  };

  /** Leaving the media room: the capture stops here; the media server frees the slot. */
  dispose(): void {
    if (this.captured || this.own || this.state.mine) this.endShare(false);
    this.clearExplain();
  }

  private endShare(tellServer: boolean): void {
    this.gen++;
    this.disarm();
    const track = this.captured;
    const own = this.own;
    this.captured = null;
    this.own = null;
    this.confirmed = false;
    if (track) {
      if (this.onTrackEnded) track.removeEventListener?.('ended', this.onTrackEnded);
      const room = this.d.room();
      void room?.localParticipant.unpublishTrack?.(track, true)?.catch(() => {});
      track.stop();
    }
    this.onTrackEnded = null;
    this.d.audience(null);
    if (own) {
      this.ended.add(own.shareId);
      const backend = this.d.backend();
      if (tellServer && backend) {
        const p = backend.stop(own.shareId).catch(() => {});
        const run: Promise<void> = p.then(() => {
          if (this.stopping === run) this.stopping = null;
        });
        this.stopping = run;
      }
    }
    this.lastEnded = own;
    this.set({ mine: null, track: null });
  }

  private lastEnded: OwnShareRef | null = null;

  /** A slot event newer than the applied one. */
  onEvent(e: ShareEvent): void {
    const own = this.own;
    if (own) {
      const end = serverEndOf(own, e);
      if (end.end) {
        this.endShare(false);
        if (end.notice) this.d.notice(end.notice);
        else if (end.explain) this.explainLost();
        return;
      }
    }
    if (this.explaining) this.tryExplain();
  }

  /** A slot read while the student may share: the safety net for lost messages. */
  onSlot(slot: ShareSlot | null): void {
    const own = this.own;
    if (own) {
      const check = slotCheckOf(own, slot, this.confirmed, this.state.mine?.phase === 'live');
      if (check === 'confirm') this.confirmed = true;
      else if (check === 'end') {
        this.endShare(false);
        this.explainLost();
        return;
      }
    }
    if (this.explaining) this.tryExplain();
  }

  private explainLost(): void {
    this.clearExplain();
    this.explaining = true;
    if (this.tryExplain()) return;
    this.explainTimer = this.d.timers.setTimeout(() => {
      if (!this.explaining) return;
      this.explaining = false;
      this.d.notice(lostSlotFallback(this.lastEnded?.shareId ?? '', this.d.event()));
    }, SHARE_TRACK_GRACE_MS);
  }

  private tryExplain(): boolean {
    const mine = this.lastEnded?.shareId ?? '';
    const r = lostSlotNotice(mine, this.d.event(), this.d.slot(), this.d.callOf);
    if ('wait' in r) return false;
    this.clearExplain();
    if (r.notice) this.d.notice(r.notice);
    return true;
  }

  private clearExplain(): void {
    this.explaining = false;
    if (this.explainTimer !== null) this.d.timers.clearTimeout(this.explainTimer);
    this.explainTimer = null;
  }

  private arm(ms: number, fn: () => void): void {
    this.disarm();
    this.timer = this.d.timers.setTimeout(fn, ms);
  }

  private disarm(): void {
    if (this.timer !== null) this.d.timers.clearTimeout(this.timer);
    this.timer = null;
  }
}
