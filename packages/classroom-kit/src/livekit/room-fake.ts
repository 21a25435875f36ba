// A room behind the seam for tests: the SDK's own enums, every call recorded
// in one log shared by all rooms of a test (so the order across rooms shows),
// events emitted by the test, and connect and disconnect answered when the
// test says so.

import { ConnectionQuality, ConnectionState, DisconnectReason, ParticipantEvent, RoomEvent, Track, type RoomOptions } from 'livekit-client';
import type { TrackPermission } from './audience';
import type {
  SdkLocalParticipant,
  SdkPermissions,
  SdkPublication,
  SdkRemoteParticipant,
  SdkRemotePublication,
  SdkRoom,
  SdkTrack,
} from './room-sdk';

export interface FakeCall {
  readonly room: number;
  readonly name: string;
  readonly args: readonly unknown[];
}

type Fn = (...args: never[]) => void;

class Emitter {
  private readonly listeners = new Map<string, Set<Fn>>();
  on(event: string, fn: Fn): this {
    let set = this.listeners.get(event);
    if (!set) this.listeners.set(event, (set = new Set()));
    set.add(fn);
    return this;
  }
  off(event: string, fn: Fn): this {
    this.listeners.get(event)?.delete(fn);
    return this;
  }
  emit(event: string, ...args: unknown[]): void {
    for (const fn of [...(this.listeners.get(event) ?? [])]) (fn as (...a: unknown[]) => void)(...args);
  }
  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }
}

export interface Deferred<T> {
  readonly promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}

export function deferred<T = void>(): Deferred<T> {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

let sids = 0;

export class FakeTrack implements SdkTrack {
  readonly attached = new Set<HTMLMediaElement>();
  constructor(
    readonly kind: Track.Kind,
    readonly source: Track.Source,
    readonly mediaStreamTrack: MediaStreamTrack = { id: `mst${++sids}`, kind } as MediaStreamTrack,
    readonly receiver?: RTCRtpReceiver,
    readonly sid: string = `TR_${++sids}`,
  ) {}
  attach(element: HTMLMediaElement): HTMLMediaElement {
    this.attached.add(element);
    element.srcObject = typeof MediaStream === 'undefined' ? null : new MediaStream([this.mediaStreamTrack]);
    return element;
  }
  detach(element: HTMLMediaElement): HTMLMediaElement {
    this.attached.delete(element);
    element.srcObject = null;
    return element;
  }
}

export class FakePublication implements SdkRemotePublication {
  isMuted = false;
  track?: FakeTrack;
  /** What the layer asked for last (undefined: never). */
  requestedDisabled: boolean | undefined;
  /** The track a subscription will give, in a room joined without automatic subscription. */
  held?: FakeTrack;
  constructor(
    private readonly owner: FakeParticipant,
    readonly source: Track.Source,
    readonly trackSid: string = `TR_${++sids}`,
  ) {}
  get kind(): Track.Kind {
    return this.source === Track.Source.Microphone || this.source === Track.Source.ScreenShareAudio ? Track.Kind.Audio : Track.Kind.Video;
  }
  get isEnabled(): boolean {
    return this.requestedDisabled !== true;
  }
  setEnabled(enabled: boolean): void {
    this.owner.record('setEnabled', this.trackSid, enabled);
    this.requestedDisabled = !enabled;
  }
  emitTrackUpdate(): void {
    this.owner.record('emitTrackUpdate', this.trackSid, this.requestedDisabled);
  }
  /** Subscribing gives the track (as the media server would); unsubscribing takes it away. */
  setSubscribed(subscribed: boolean): void {
    this.owner.record('setSubscribed', this.owner.identity, this.source, subscribed);
    const room = this.owner.room;
    if (subscribed) {
      this.track ??= this.held ?? new FakeTrack(this.kind, this.source, undefined, undefined, this.trackSid);
      room.emit(RoomEvent.TrackSubscribed, this.track, this, this.owner);
    } else if (this.track) {
      const t = this.track;
      this.track = undefined;
      room.emit(RoomEvent.TrackUnsubscribed, t, this, this.owner);
    }
  }
}

export class FakeParticipant extends Emitter {
  isSpeaking = false;
  connectionQuality: ConnectionQuality = ConnectionQuality.Unknown;
  readonly trackPublications = new Map<string, FakePublication>();
  constructor(
    readonly room: FakeRoom,
    readonly identity: string,
    public name?: string,
  ) {
    super();
  }
  record(name: string, ...args: unknown[]): void {
    this.room.record(name, ...args);
  }
  getTrackPublication(source: Track.Source): FakePublication | undefined {
    return [...this.trackPublications.values()].find((p) => p.source === source);
  }
  /** Adds (or replaces) a publication with a subscribed track. */
  publish(source: Track.Source, { muted = false, track }: { muted?: boolean; track?: FakeTrack } = {}): FakePublication {
    const old = this.getTrackPublication(source);
    if (old) this.trackPublications.delete(old.trackSid);
    const pub = new FakePublication(this, source);
    pub.isMuted = muted;
    pub.track = track ?? new FakeTrack(pub.kind, source, undefined, undefined, pub.trackSid);
    this.trackPublications.set(pub.trackSid, pub);
    return pub;
  }
  unpublish(source: Track.Source): FakePublication | undefined {
    const pub = this.getTrackPublication(source);
    if (pub) this.trackPublications.delete(pub.trackSid);
    return pub;
  }
  setQuality(quality: ConnectionQuality): void {
    this.connectionQuality = quality;
    this.emit(ParticipantEvent.ConnectionQualityChanged, quality);
  }
}

export class FakeRemoteParticipant extends FakeParticipant implements SdkRemoteParticipant {}

export class FakeLocalParticipant extends FakeParticipant implements SdkLocalParticipant {
  permissions: SdkPermissions | undefined = { canPublish: true, canPublishSources: [] };
  /** How the next enable calls answer; by default at once, switching the track. */
  answer: (kind: 'mic' | 'cam', enabled: boolean) => Promise<unknown> = (kind, enabled) => {
    this.switchTrack(kind, enabled);
    return Promise.resolve();
  };
  switchTrack(kind: 'mic' | 'cam', enabled: boolean): void {
    const source = kind === 'mic' ? Track.Source.Microphone : Track.Source.Camera;
    let pub = this.getTrackPublication(source);
    if (enabled && !pub) {
      pub = this.publish(source);
      this.room.emit(RoomEvent.LocalTrackPublished, pub, this);
    } else if (pub) {
      pub.isMuted = !enabled;
      this.room.emit(enabled ? RoomEvent.TrackUnmuted : RoomEvent.TrackMuted, pub, this);
    }
  }
  setMicrophoneEnabled(enabled: boolean, options?: { deviceId?: string }): Promise<unknown> {
    this.record('setMicrophoneEnabled', enabled, options);
    return this.answer('mic', enabled);
  }
  setCameraEnabled(enabled: boolean, options?: { deviceId?: string }): Promise<unknown> {
    this.record('setCameraEnabled', enabled, options);
    return this.answer('cam', enabled);
  }
  async publishTrack(track: MediaStreamTrack, options?: unknown): Promise<unknown> {
    this.record('publishTrack', track.kind, options);
    const pub = this.publish(Track.Source.ScreenShare, { track: new FakeTrack(Track.Kind.Video, Track.Source.ScreenShare, track) });
    this.room.emit(RoomEvent.LocalTrackPublished, pub, this);
    return pub;
  }
  async unpublishTrack(track: MediaStreamTrack): Promise<unknown> {
    this.record('unpublishTrack', track.kind);
    const pub = [...this.trackPublications.values()].find((p) => p.track?.mediaStreamTrack === track);
    if (!pub) return undefined;
    this.trackPublications.delete(pub.trackSid);
    this.room.emit(RoomEvent.LocalTrackUnpublished, pub, this);
    return pub;
  }
  setTrackSubscriptionPermissions(allParticipantsAllowed: boolean, participantTrackPermissions?: TrackPermission[]): void {
    this.record('setTrackSubscriptionPermissions', allParticipantsAllowed, participantTrackPermissions ?? []);
  }
}

export class FakeRoom extends Emitter implements SdkRoom {
  state: ConnectionState = ConnectionState.Disconnected;
  canPlaybackAudio = true;
  readonly localParticipant: FakeLocalParticipant;
  readonly remoteParticipants = new Map<string, FakeRemoteParticipant>();
  /** Set by the test to hold connect or disconnect until it answers. */
  connectGate: Deferred<void> | null = null;
  disconnectGate: Deferred<void> | null = null;
  constructor(
    readonly id: number,
    readonly options: RoomOptions,
    readonly log: FakeCall[],
    localIdentity = 'me',
  ) {
    super();
    this.localParticipant = new FakeLocalParticipant(this, localIdentity, 'Tôi');
  }
  record(name: string, ...args: unknown[]): void {
    this.log.push({ room: this.id, name, args });
  }
  async connect(url: string, token: string, options?: { autoSubscribe?: boolean }): Promise<void> {
    this.record('connect', url, token, ...(options ? [options] : []));
    this.setState(ConnectionState.Connecting);
    try {
      if (this.connectGate) await this.connectGate.promise;
    } catch (e) {
      this.setState(ConnectionState.Disconnected);
      throw e;
    }
    if (this.state !== ConnectionState.Connecting) throw new Error('cancelled');
    this.setState(ConnectionState.Connected);
  }
  async disconnect(): Promise<void> {
    this.record('disconnect');
    if (this.disconnectGate) await this.disconnectGate.promise;
    this.record('disconnected');
    if (this.state === ConnectionState.Disconnected) return;
    this.setState(ConnectionState.Disconnected);
    this.emit(RoomEvent.Disconnected, DisconnectReason.CLIENT_INITIATED);
  }
  async startAudio(): Promise<void> {
    this.record('startAudio');
  }
  setState(state: ConnectionState): void {
    if (this.state === state) return;
    this.state = state;
    this.emit(RoomEvent.ConnectionStateChanged, state);
    if (state === ConnectionState.Reconnecting) this.emit(RoomEvent.Reconnecting);
    if (state === ConnectionState.SignalReconnecting) this.emit(RoomEvent.SignalReconnecting);
  }
  /** The server drops the student for a reason. */
  drop(reason: DisconnectReason): void {
    this.state = ConnectionState.Disconnected;
    this.emit(RoomEvent.ConnectionStateChanged, ConnectionState.Disconnected);
    this.emit(RoomEvent.Disconnected, reason);
  }
  reconnected(): void {
    this.setState(ConnectionState.Connected);
    this.emit(RoomEvent.Reconnected);
  }
  join(identity: string, name?: string): FakeRemoteParticipant {
    const p = new FakeRemoteParticipant(this, identity, name);
    this.remoteParticipants.set(identity, p);
    this.emit(RoomEvent.ParticipantConnected, p);
    return p;
  }
  leave(identity: string): void {
    const p = this.remoteParticipants.get(identity);
    if (!p) return;
    this.remoteParticipants.delete(identity);
    this.emit(RoomEvent.ParticipantDisconnected, p);
  }
  /** A remote participant publishes a track the student is subscribed to. */
  remotePublish(identity: string, source: Track.Source, opts?: { muted?: boolean; track?: FakeTrack }): FakePublication {
    const p = this.remoteParticipants.get(identity) ?? this.join(identity);
    const pub = p.publish(source, opts);
    this.emit(RoomEvent.TrackPublished, pub, p);
    this.emit(RoomEvent.TrackSubscribed, pub.track, pub, p);
    return pub;
  }
  /** A remote participant publishes a track nobody has subscribed to yet (rooms joined without automatic subscription). */
  remoteAnnounce(identity: string, source: Track.Source, opts: { muted?: boolean; held?: FakeTrack } = {}): FakePublication {
    const p = this.remoteParticipants.get(identity) ?? this.join(identity);
    const pub = p.publish(source, { muted: opts.muted ?? false });
    pub.track = undefined;
    if (opts.held) pub.held = opts.held;
    this.emit(RoomEvent.TrackPublished, pub, p);
    return pub;
  }
  speakers(identities: readonly string[]): void {
    const all = [this.localParticipant, ...this.remoteParticipants.values()];
    for (const p of all) p.isSpeaking = identities.includes(p.identity);
    this.emit(RoomEvent.ActiveSpeakersChanged, identities.map((id) => all.find((p) => p.identity === id)).filter(Boolean));
  }
  setAudioPlayback(canPlay: boolean): void {
    this.canPlaybackAudio = canPlay;
    this.emit(RoomEvent.AudioPlaybackStatusChanged, canPlay);
  }
}

/** Rooms made behind the seam during a test, in order, with the one log. */
export class FakeRooms {
  readonly made: FakeRoom[] = [];
  readonly log: FakeCall[] = [];
  /** Runs on each new room before the layer sees it. */
  prepare: (room: FakeRoom) => void = () => {};
  make = (options: RoomOptions): FakeRoom => {
    const room = new FakeRoom(this.made.length + 1, options, this.log);
    this.log.push({ room: room.id, name: 'new Room', args: [options] });
    this.prepare(room);
    this.made.push(room);
    return room;
  };
  get last(): FakeRoom {
    const r = this.made[this.made.length - 1];
    if (!r) throw new Error('no room was made');
    return r;
  }
  names(room?: number): string[] {
    return this.log.filter((c) => room === undefined || c.room === room).map((c) => (room === undefined ? `${c.room}:${c.name}` : c.name));
  }
}

export type { SdkPublication };
