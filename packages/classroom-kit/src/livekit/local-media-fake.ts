// Stand-in devices for the preview tests: each open waits until the test
// settles it, and every track records being muted and stopped.
import type { LocalAudioTrack, LocalVideoTrack } from 'livekit-client';
import type { LevelMeter, LocalMediaDevices, Mic } from './local-media-tracks';

export class FakeTrack {
  isMuted = false;
  stopped = false;
  mediaStreamTrack: { getSettings(): { deviceId?: string; groupId?: string } };
  constructor(
    readonly kind: 'audio' | 'video',
    settings: { deviceId?: string; groupId?: string },
  ) {
    this.mediaStreamTrack = { getSettings: () => settings };
  }
  async mute() {
    this.isMuted = true;
    return this;
  }
  async unmute() {
    this.isMuted = false;
    return this;
  }
  stop() {
    this.stopped = true;
  }
}

interface Pending {
  deviceId: string | undefined;
  open(settings?: { deviceId?: string; groupId?: string }): FakeTrack;
  fail(error: unknown): void;
}

export function fakeDevices(mics: Mic[] = []) {
  const micOpens: Pending[] = [];
  const camOpens: Pending[] = [];
  const meters: { level: number; closed: boolean }[] = [];
  const state = { mics, listFails: false };
  const opener = (kind: 'audio' | 'video', into: Pending[]) => (deviceId: string | undefined) =>
    new Promise<never>((resolve, reject) => {
      into.push({
        deviceId,
        open(settings = { deviceId: deviceId ?? (kind === 'audio' ? state.mics[0]?.deviceId : 'cam-1') }) {
          const t = new FakeTrack(kind, settings);
          resolve(t as never);
          return t;
        },
        fail: reject,
      });
    });
  const devices: LocalMediaDevices = {
    openMic: opener('audio', micOpens) as (id: string | undefined) => Promise<LocalAudioTrack>,
    openCam: opener('video', camOpens) as (id: string | undefined) => Promise<LocalVideoTrack>,
    listMics: async () => {
      if (state.listFails) throw new DOMException('no', 'NotAllowedError');
      return state.mics;
    },
    meter(): LevelMeter {
      const m = { level: 0, closed: false };
      meters.push(m);
      return { read: () => m.level, close: () => void (m.closed = true) };
    },
  };
  return { devices, micOpens, camOpens, meters, state };
}
