// The device's capture and publishing of a screen: the chooser with its
// constraints, the one video track kept, the layers sent, and the wait for
// the media server's right to publish a screen.

import { RoomEvent, Track, VideoPreset, type TrackPublishOptions } from 'livekit-client';
import type { SdkLocalParticipant, SdkPermissions } from '../livekit/room-sdk';
import { SHARE_PERMISSION_WAIT_MS } from './model';

export const SHARE_CAPTURE: DisplayMediaStreamOptions = {
  video: { width: { max: 1920 }, height: { max: 1080 }, frameRate: { max: 15 } },
  audio: false,
};

export const SHARE_TOP_LAYER = new VideoPreset(1920, 1080, 2_000_000, 15);
export const SHARE_LOWER_LAYERS = [new VideoPreset(640, 360, 300_000, 5), new VideoPreset(1280, 720, 1_000_000, 10)];

/** The media server's number for a screen share among the sources a token may publish. */
export const SCREEN_SHARE_SOURCE = 3;

/**
 * What a screen goes out with. A student's share carries no track name: the
 * name reaches everyone in the room and would tell the window's title before
 * the teacher shows it.
 */
export function sharePublishOptions(trackName?: string): TrackPublishOptions {
  return {
    source: Track.Source.ScreenShare,
    simulcast: true,
    screenShareEncoding: SHARE_TOP_LAYER.encoding,
    screenShareSimulcastLayers: SHARE_LOWER_LAYERS,
    degradationPreference: 'maintain-resolution',
    ...(trackName ? { name: trackName } : {}),
  };
}

export class NoVideoError extends Error {
  override readonly name = 'NotSupportedError';
}

export type DisplayMedia = (options: DisplayMediaStreamOptions) => Promise<MediaStream>;

/** The platform's chooser, or null where there is none. */
export function platformDisplayMedia(): DisplayMedia | null {
  const md = typeof navigator !== 'undefined' ? navigator.mediaDevices : undefined;
  return md && typeof md.getDisplayMedia === 'function' ? (o) => md.getDisplayMedia(o) : null;
}

/** Only the first video track is kept; every other track stops at once. */
export function keepScreenTrack(stream: MediaStream): MediaStreamTrack {
  const [video, ...moreVideo] = stream.getVideoTracks();
  for (const t of [...moreVideo, ...stream.getAudioTracks()]) t.stop();
  if (!video) throw new NoVideoError('no video in the chosen source');
  // Text stays sharp; frames are dropped first when bandwidth runs short.
  try {
    video.contentHint = 'detail';
  } catch {
    // Older engines have no hint.
  }
  return video;
}

export function mayPublishScreen(p: SdkPermissions | undefined): boolean {
  if (!p) return true;
  return p.canPublish && (p.canPublishSources.length === 0 || p.canPublishSources.includes(SCREEN_SHARE_SOURCE));
}

export interface PermissionRoom {
  readonly localParticipant: Pick<SdkLocalParticipant, 'permissions'>;
  on(event: RoomEvent, listener: (...args: never[]) => void): unknown;
  off(event: RoomEvent, listener: (...args: never[]) => void): unknown;
}

export interface ShareTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(h: unknown): void;
}

export const realTimers: ShareTimers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

/** Resolves once the media server allows a screen (true) or after the wait ran out (false). */
export function waitForScreenRight(room: PermissionRoom, timers: ShareTimers, ms = SHARE_PERMISSION_WAIT_MS): Promise<boolean> {
  if (mayPublishScreen(room.localParticipant.permissions)) return Promise.resolve(true);
  return new Promise((resolve) => {
    const done = (ok: boolean) => {
      room.off(RoomEvent.ParticipantPermissionsChanged, check);
      timers.clearTimeout(timer);
      resolve(ok);
    };
    const check = () => {
      if (mayPublishScreen(room.localParticipant.permissions)) done(true);
    };
    const timer = timers.setTimeout(() => done(false), ms);
    room.on(RoomEvent.ParticipantPermissionsChanged, check);
  });
}
