// The one place the media layer makes an SDK room, and the narrow shape of
// it the layer uses. Tests swap the room behind this seam: a recording fake
// in unit tests, an in-page fake with real media tracks in the browser build
// for tests (see room-factory.ts).

import type {
  ConnectionQuality,
  ConnectionState,
  ParticipantEvent,
  RoomEvent,
  RoomOptions,
  Track,
  TrackPublishOptions,
} from 'livekit-client';
import type { TrackPermission } from './audience';
import { makeRoom } from './room-factory';

type Listener = (...args: never[]) => void;

export interface SdkTrack {
  readonly sid?: string;
  readonly kind: Track.Kind;
  readonly source: Track.Source;
  readonly mediaStreamTrack: MediaStreamTrack;
  /** Remote tracks: where the statistics come from. */
  readonly receiver?: RTCRtpReceiver;
  attach(element: HTMLMediaElement): HTMLMediaElement;
  detach(element: HTMLMediaElement): HTMLMediaElement;
}

export interface SdkPublication {
  readonly trackSid: string;
  readonly source: Track.Source;
  readonly kind: Track.Kind;
  readonly isMuted: boolean;
  readonly track?: SdkTrack;
}

export interface SdkRemotePublication extends SdkPublication {
  readonly isEnabled: boolean;
  setEnabled(enabled: boolean): void;
  /** Only for rooms joined without automatic subscription. */
  setSubscribed?(subscribed: boolean): void;
}

export interface SdkParticipant {
  readonly identity: string;
  readonly name?: string;
  readonly isSpeaking: boolean;
  readonly connectionQuality: ConnectionQuality;
  readonly trackPublications: ReadonlyMap<string, SdkPublication>;
  getTrackPublication(source: Track.Source): SdkPublication | undefined;
  on(event: ParticipantEvent.ConnectionQualityChanged, listener: (quality: ConnectionQuality) => void): unknown;
  off(event: ParticipantEvent.ConnectionQualityChanged, listener: (quality: ConnectionQuality) => void): unknown;
}

export interface SdkRemoteParticipant extends SdkParticipant {
  readonly trackPublications: ReadonlyMap<string, SdkRemotePublication>;
  getTrackPublication(source: Track.Source): SdkRemotePublication | undefined;
}

/** The publish grants of the token (and as a teacher changes them). */
export interface SdkPermissions {
  readonly canPublish: boolean;
  readonly canPublishSources: readonly number[];
}

export interface SdkLocalParticipant extends SdkParticipant {
  readonly permissions?: SdkPermissions;
  setMicrophoneEnabled(enabled: boolean, options?: { deviceId?: string }): Promise<unknown>;
  setCameraEnabled(enabled: boolean, options?: { deviceId?: string }): Promise<unknown>;
  setScreenShareEnabled?(enabled: boolean): Promise<unknown>;
  publishTrack?(track: MediaStreamTrack, options?: TrackPublishOptions): Promise<unknown>;
  unpublishTrack?(track: MediaStreamTrack, stopOnUnpublish?: boolean): Promise<unknown>;
  setTrackSubscriptionPermissions(allParticipantsAllowed: boolean, participantTrackPermissions?: TrackPermission[]): void;
}

export interface SdkRoom {
  readonly state: ConnectionState;
  readonly localParticipant: SdkLocalParticipant;
  readonly remoteParticipants: ReadonlyMap<string, SdkRemoteParticipant>;
  readonly canPlaybackAudio: boolean;
  connect(url: string, token: string, options?: { autoSubscribe?: boolean }): Promise<void>;
  disconnect(stopTracks?: boolean): Promise<void>;
  startAudio(): Promise<void>;
  on(event: RoomEvent, listener: Listener): unknown;
  off(event: RoomEvent, listener: Listener): unknown;
}

/** One class room's options: one per token. */
export const ROOM_OPTIONS: RoomOptions = {
  adaptiveStream: true,
  dynacast: true,
  // A reload or a closed page is a dropped connection that may come back, not a leave.
  disconnectOnPageLeave: false,
  publishDefaults: { simulcast: true, red: true, dtx: true },
};

export function createSdkRoom(options: RoomOptions = ROOM_OPTIONS): SdkRoom {
  return makeRoom(options);
}

/**
 * Gives a remote video back to adaptive stream after the layer switched it
 * off: the SDK keeps the request on the publication, so clearing it lets tile
 * size decide again. Where that field is not there, reception is switched on.
 */
export function clearEnabledRequest(pub: SdkRemotePublication): void {
  const p = pub as unknown as { requestedDisabled?: boolean; emitTrackUpdate?: () => void };
  if ('requestedDisabled' in p && typeof p.emitTrackUpdate === 'function') {
    p.requestedDisabled = undefined;
    p.emitTrackUpdate();
    return;
  }
  pub.setEnabled(true);
}
