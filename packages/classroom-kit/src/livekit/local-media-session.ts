// The local preview of the device check and the lobby: one microphone track
// per chosen device and attempt (muted, not stopped, while off), a camera
// track only while the camera is on (so its light goes out), the level
// meter, and the statuses. Every result is tied to the device and attempt
// it was asked for; a late one for an older attempt is stopped and dropped.
import type { LocalAudioTrack, LocalVideoTrack } from 'livekit-client';
import { MEDIA_OPEN_HINT_MS, mediaProblemOf, nextMicStatus, type CamStatus, type MicStatus } from '../logic/device-check';
import type { LevelMeter, LocalMediaDevices, Mic } from './local-media-tracks';

export const LEVEL_SAMPLE_MS = 100;

export interface LocalMediaWish {
  micOn: boolean;
  camOn: boolean;
  measure?: boolean;
}

export interface LocalMediaState {
  mic: MicStatus;
  cam: CamStatus;
  level: number;
  videoTrack: LocalVideoTrack | null;
  micOpened: boolean;
  micLabel: string | null;
  micDeviceId: string | undefined;
  mics: { deviceId: string; label: string }[];
  currentMicId: string | null;
  camDeviceId: string | undefined;
  hasOtherMic: boolean;
}

interface Opening<T> {
  key: string;
  track: T | null;
  timer: ReturnType<typeof setTimeout> | null;
}

const isProblem = (s: MicStatus) => s === 'blocked' || s === 'none' || s === 'busy';

export class LocalMediaSession {
  private wish: Required<LocalMediaWish> = { micOn: false, camOn: false, measure: true };
  private micChoice: string | undefined;
  private camChoice: string | undefined;
  private micAttempt = 0;
  private camAttempt = 0;
  private micEntry: Opening<LocalAudioTrack> | null = null;
  private camEntry: Opening<LocalVideoTrack> | null = null;
  private micStatus: MicStatus = 'checking';
  private micOpened = false;
  private camStatus: CamStatus = 'off';
  private camActualId: string | undefined;
  private level = 0;
  private mics: Mic[] = [];
  private currentMicId: string | null = null;
  private meter: { m: LevelMeter; timer: ReturnType<typeof setInterval>; since: number } | null = null;
  private listeners = new Set<() => void>();
  private snapshot: LocalMediaState;
  private disposed = false;

  constructor(
    private readonly devices: LocalMediaDevices,
    choices: { micDeviceId?: string; camDeviceId?: string } = {},
  ) {
    this.micChoice = choices.micDeviceId || undefined;
    this.camChoice = choices.camDeviceId || undefined;
    this.snapshot = this.build();
  }

  getState = (): LocalMediaState => this.snapshot;

  subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  update(wish: LocalMediaWish): void {
    this.wish = { micOn: wish.micOn, camOn: wish.camOn, measure: wish.measure ?? true };
    this.sync();
  }

  /** Both devices again, as a new attempt. */
  retry = (): void => {
    this.micAttempt++;
    this.camAttempt++;
    this.sync();
  };

  /** The microphone again, as a new attempt; the camera is left as it is. */
  retryMic = (): void => {
    this.micAttempt++;
    this.sync();
  };

  nextMic = (): void => {
    if (this.mics.length < 2) return this.retryMic();
    const at = this.mics.findIndex((m) => m.deviceId === this.currentMicId);
    const next = this.mics[(at + 1) % this.mics.length];
    if (next) this.chooseMic(next.deviceId);
  };

  chooseMic = (deviceId: string): void => {
    if (deviceId === (this.currentMicId ?? this.micChoice)) return this.retryMic();
    this.micChoice = deviceId;
    this.sync();
  };

  /** A stored choice from outside: switches without a new attempt when it is already the one. */
  setChoices(choices: { micDeviceId?: string; camDeviceId?: string }): void {
    const mic = choices.micDeviceId || undefined;
    const cam = choices.camDeviceId || undefined;
    if (mic && mic !== this.micChoice && mic !== this.currentMicId) this.micChoice = mic;
    if (cam !== undefined && cam !== this.camChoice && cam !== this.camActualId) this.camChoice = cam;
    this.sync();
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.stopMeter();
    this.drop(this.micEntry);
    this.drop(this.camEntry);
    this.micEntry = null;
    this.camEntry = null;
    this.listeners.clear();
  }


  private sync(): void {
    if (this.disposed) return;
    this.syncMic();
    this.syncCam();
    this.syncMeter();
    this.emit();
  }

  private micKey = () => `${this.micChoice ?? ''}#${this.micAttempt}`;
  private camKey = () => `${this.camChoice ?? ''}#${this.camAttempt}`;

  private drop(entry: Opening<{ stop(): void }> | null): void {
    if (!entry) return;
    if (entry.timer) clearTimeout(entry.timer);
    entry.track?.stop();
  }

  private syncMic(): void {
    const key = this.micKey();
    if (this.micEntry?.key !== key) {
      this.stopMeter();
      this.drop(this.micEntry);
      this.micEntry = null;
      this.micStatus = 'checking';
      this.micOpened = false;
      if (this.wish.micOn) this.openMic(key);
      return;
    }
    const track = this.micEntry.track;
    if (!track) return;
    // A failed mute or unmute changes nothing on screen.
    if (this.wish.micOn && track.isMuted) void track.unmute().catch(() => undefined);
    if (!this.wish.micOn && !track.isMuted) void track.mute().catch(() => undefined);
  }

  private openMic(key: string): void {
    const entry: Opening<LocalAudioTrack> = { key, track: null, timer: null };
    this.micEntry = entry;
    entry.timer = setTimeout(() => {
      entry.timer = null;
      if (this.micEntry === entry && !entry.track && this.micStatus === 'checking') {
        this.micStatus = 'pending';
        this.emit();
      }
    }, MEDIA_OPEN_HINT_MS);
    this.devices.openMic(this.micChoice).then(
      (track) => {
        if (this.disposed || this.micEntry !== entry) {
          track.stop();
          return;
        }
        if (entry.timer) clearTimeout(entry.timer);
        entry.timer = null;
        entry.track = track;
        this.micOpened = true;
        if (this.micStatus === 'pending') this.micStatus = 'checking';
        if (!this.wish.micOn) void track.mute().catch(() => undefined);
        void this.readMics(entry);
        this.syncMeter();
        this.emit();
      },
      (error: unknown) => {
        if (this.disposed || this.micEntry !== entry) return;
        if (entry.timer) clearTimeout(entry.timer);
        entry.timer = null;
        this.micStatus = mediaProblemOf(error);
        this.emit();
      },
    );
  }

  private async readMics(entry: Opening<LocalAudioTrack>): Promise<void> {
    let list: Mic[];
    try {
      list = await this.devices.listMics();
    } catch {
      // Only hides the choice of another microphone.
      list = [];
    }
    if (this.disposed || this.micEntry !== entry || !entry.track) return;
    const settings = entry.track.mediaStreamTrack.getSettings?.() ?? {};
    const active =
      list.find((m) => settings.deviceId && m.deviceId === settings.deviceId) ??
      list.find((m) => settings.groupId && m.groupId === settings.groupId) ??
      null;
    this.mics = list;
    this.currentMicId = active?.deviceId ?? null;
    this.emit();
  }

  private syncCam(): void {
    if (!this.wish.camOn) {
      this.drop(this.camEntry);
      this.camEntry = null;
      this.camStatus = 'off';
      return;
    }
    const key = this.camKey();
    if (this.camEntry?.key === key) return;
    this.drop(this.camEntry);
    const entry: Opening<LocalVideoTrack> = { key, track: null, timer: null };
    this.camEntry = entry;
    this.camStatus = 'opening';
    entry.timer = setTimeout(() => {
      entry.timer = null;
      if (this.camEntry === entry && !entry.track && this.camStatus === 'opening') {
        this.camStatus = 'pending';
        this.emit();
      }
    }, MEDIA_OPEN_HINT_MS);
    this.devices.openCam(this.camChoice).then(
      (track) => {
        if (this.disposed || this.camEntry !== entry) {
          track.stop();
          return;
        }
        if (entry.timer) clearTimeout(entry.timer);
        entry.timer = null;
        entry.track = track;
        this.camStatus = 'ok';
        this.camActualId = track.mediaStreamTrack.getSettings?.().deviceId || this.camChoice;
        this.emit();
      },
      (error: unknown) => {
        if (this.disposed || this.camEntry !== entry) return;
        if (entry.timer) clearTimeout(entry.timer);
        entry.timer = null;
        this.camStatus = mediaProblemOf(error);
        this.emit();
      },
    );
  }

  private syncMeter(): void {
    const track = this.micEntry?.track;
    const want = !this.disposed && this.wish.measure && this.wish.micOn && !!track && !isProblem(this.micStatus);
    if (!want) return this.stopMeter();
    if (this.meter || !track) return;
    const m = this.devices.meter(track.mediaStreamTrack);
    if (!m) return;
    const since = Date.now();
    const timer = setInterval(() => {
      this.level = m.read();
      this.micStatus = nextMicStatus(this.micStatus, this.level, Date.now() - since);
      this.emit();
    }, LEVEL_SAMPLE_MS);
    this.meter = { m, timer, since };
  }

  private stopMeter(): void {
    if (this.meter) {
      clearInterval(this.meter.timer);
      this.meter.m.close();
      this.meter = null;
    }
    this.level = 0;
  }

  private build(): LocalMediaState {
    const many = this.mics.length > 1;
    const current = this.mics.find((m) => m.deviceId === this.currentMicId);
    return {
      mic: this.micStatus,
      cam: this.camStatus,
      level: this.wish.micOn ? this.level : 0,
      videoTrack: this.camStatus === 'ok' ? (this.camEntry?.track ?? null) : null,
      micOpened: this.micOpened,
      micLabel: many && current ? current.label || null : null,
      micDeviceId: this.micChoice,
      mics: this.mics.map((m) => ({ deviceId: m.deviceId, label: m.label })),
      currentMicId: this.currentMicId,
      camDeviceId: this.camActualId ?? this.camChoice,
      hasOtherMic: many,
    };
  }

  private emit(): void {
    if (this.disposed) return;
    this.snapshot = this.build();
    for (const fn of this.listeners) fn();
  }
}
