// The preview's way to the devices: the SDK's local tracks, the list of
// microphones and a level meter. Kept apart so that the preview's logic can
// be driven with stand-ins.
import { createLocalAudioTrack, createLocalVideoTrack, type LocalAudioTrack, type LocalVideoTrack } from 'livekit-client';
import { audioContextClass, closeQuietly } from './audio-context';

export const PREVIEW_CAMERA = { width: 640, height: 360, frameRate: 24 } as const;

export interface Mic {
  deviceId: string;
  label: string;
  groupId: string;
}

export interface LevelMeter {
  /** The RMS volume now, 0 to 1. */
  read(): number;
  close(): void;
}

export interface LocalMediaDevices {
  openMic(deviceId: string | undefined): Promise<LocalAudioTrack>;
  openCam(deviceId: string | undefined): Promise<LocalVideoTrack>;
  listMics(): Promise<Mic[]>;
  /** A meter on its own copy of the track, so stopping it never touches the preview. */
  meter(track: MediaStreamTrack): LevelMeter | null;
}

// Virtual entries that stand for another microphone of the list.
const VIRTUAL_MICS = new Set(['default', 'communications']);

export async function listMics(): Promise<Mic[]> {
  const devices = (await navigator.mediaDevices?.enumerateDevices?.()) ?? [];
  return devices
    .filter((d) => d.kind === 'audioinput' && !VIRTUAL_MICS.has(d.deviceId))
    .map((d) => ({ deviceId: d.deviceId, label: d.label, groupId: d.groupId }));
}

export function levelMeter(track: MediaStreamTrack): LevelMeter | null {
  const Ctx = audioContextClass();
  if (!Ctx || typeof MediaStream === 'undefined') return null;
  let ctx: AudioContext | null = null;
  const copy = track.clone();
  try {
    ctx = new Ctx();
    const analyser = ctx.createAnalyser();
    // About 85 ms of sound per read, so the reads every 100 ms hear nearly
    // all of it: a short window can keep landing between the syllables (or
    // beeps) and call a working microphone silent.
    analyser.fftSize = 4096;
    ctx.createMediaStreamSource(new MediaStream([copy])).connect(analyser);
    const buf = new Float32Array(analyser.fftSize);
    const c = ctx;
    return {
      read() {
        analyser.getFloatTimeDomainData(buf);
        let sum = 0;
        for (const v of buf) sum += v * v;
        return Math.min(1, Math.sqrt(sum / buf.length));
      },
      close() {
        copy.stop();
        closeQuietly(c);
      },
    };
  } catch {
    copy.stop();
    closeQuietly(ctx);
    return null;
  }
}

export const sdkLocalMedia: LocalMediaDevices = {
  openMic: (deviceId) => createLocalAudioTrack(deviceId ? { deviceId } : {}),
  openCam: (deviceId) => createLocalVideoTrack({ ...(deviceId ? { deviceId } : {}), resolution: PREVIEW_CAMERA }),
  listMics,
  meter: levelMeter,
};
