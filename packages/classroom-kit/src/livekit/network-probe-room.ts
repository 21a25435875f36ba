// The network probe's own SDK room and sample track: a private room nobody
// else joins, and a small video of grey noise (noise never compresses
// away, so the encoder always has packets to send).
import { ConnectionQuality, Room, RoomEvent, Track, type Participant } from 'livekit-client';
import { qualityLevel, type NetLevel } from '../logic/device-check';
import { liveKitUrl } from '../logic/livekit-url';
import { markLeaving, quietLeaveErrors } from './leave-log';

export const NOISE_WIDTH = 160;
export const NOISE_HEIGHT = 120;
export const NOISE_REDRAW_MS = 66;
export const NOISE_FPS = 15;
export const NOISE_MAX_BITRATE = 200_000;

export interface ProbeSample {
  /** The statistics of the published sample, when the platform gives them. */
  stats(): Promise<{ forEach(cb: (v: unknown) => void): void } | undefined>;
}

export interface ProbeRoom {
  connect(url: string, token: string): Promise<void>;
  /** The SDK's latest score of the local participant, if it gave one. */
  localLevel(): NetLevel | null;
  /** Calls back on the SDK's scores of the local participant; gives a stop function. */
  onLocalLevel(cb: (level: NetLevel) => void): () => void;
  publish(track: MediaStreamTrack): Promise<ProbeSample>;
  /** Leaves, as a leave of our own. */
  disconnect(): Promise<void>;
}

export interface NoiseSource {
  track: MediaStreamTrack;
  stop(): void;
}

export function sdkProbeRoom(): ProbeRoom {
  quietLeaveErrors();
  const room = new Room({ adaptiveStream: false, dynacast: false, disconnectOnPageLeave: true });
  const local = () => room.localParticipant;
  return {
    connect: (url, token) => room.connect(liveKitUrl(url), token, { autoSubscribe: false }),
    localLevel: () => qualityLevel(local().connectionQuality),
    onLocalLevel(cb) {
      const on = (q: ConnectionQuality, p: Participant) => {
        const level = p === local() ? qualityLevel(q) : null;
        if (level !== null) cb(level);
      };
      room.on(RoomEvent.ConnectionQualityChanged, on);
      return () => void room.off(RoomEvent.ConnectionQualityChanged, on);
    },
    async publish(track) {
      const pub = await local().publishTrack(track, {
        source: Track.Source.Camera,
        simulcast: false,
        videoEncoding: { maxBitrate: NOISE_MAX_BITRATE, maxFramerate: NOISE_FPS },
      });
      return { stats: async () => pub.track?.getRTCStatsReport() };
    },
    disconnect: () => {
      markLeaving();
      return room.disconnect();
    },
  };
}

/** A captured canvas of random grey noise, or null when no canvas can be captured here. */
export function greyNoise(): NoiseSource | null {
  if (typeof document === 'undefined') return null;
  const canvas = document.createElement('canvas');
  if (typeof canvas.captureStream !== 'function') return null;
  canvas.width = NOISE_WIDTH;
  canvas.height = NOISE_HEIGHT;
  const ctx = canvas.getContext('2d');
  if (!ctx) return null;
  const image = ctx.createImageData(NOISE_WIDTH, NOISE_HEIGHT);
  const draw = () => {
    const px = image.data;
    for (let i = 0; i < px.length; i += 4) {
      const g = (Math.random() * 256) | 0;
      px[i] = g;
      px[i + 1] = g;
      px[i + 2] = g;
      px[i + 3] = 255;
    }
    ctx.putImageData(image, 0, 0);
  };
  let stream: MediaStream;
  try {
    draw();
    stream = canvas.captureStream(NOISE_FPS);
  } catch {
    return null;
  }
  const track = stream.getVideoTracks()[0];
  if (!track) return null;
  const timer = setInterval(draw, NOISE_REDRAW_MS);
  return {
    track,
    stop() {
      clearInterval(timer);
      track.stop();
    },
  };
}
