// Media of a room on the page: video and audio elements for room tracks,
// the speaker test tune, whether audio may start yet, and the outputs the
// student can choose between.
//
// Video is attached through the SDK so that adaptive stream sees the tile's
// size; audio plays from hidden elements with a volume per owner (classmates
// lowered while the teacher talks to all groups).

import { useEffect, useRef, useState } from 'react';
import { audioContextClass, closeQuietly } from './audio-context';
import type { SdkTrack } from './room-sdk';
import type { OwnedTrack } from './room-view';

export function TrackVideo({ track, mirrored = false, className }: { track: SdkTrack | null; mirrored?: boolean; className?: string }) {
  const ref = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    const el = ref.current;
    if (!el || !track) return;
    track.attach(el);
    return () => void track.detach(el);
  }, [track]);
  return (
    <video
      ref={ref}
      className={className}
      data-track-video={track?.sid ?? ''}
      muted
      playsInline
      autoPlay
      style={mirrored ? { transform: 'scaleX(-1)' } : undefined}
    />
  );
}

function AudioElement({ track, volume }: { track: SdkTrack; volume: number }) {
  const ref = useRef<HTMLAudioElement>(null);
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    track.attach(el);
    return () => void track.detach(el);
  }, [track]);
  useEffect(() => {
    if (ref.current) ref.current.volume = Math.min(1, Math.max(0, volume));
  }, [volume]);
  return (
    <audio ref={ref} autoPlay data-room-audio={track.sid ?? ''} hidden>
      <track kind="captions" />
    </audio>
  );
}

export type RoomAudioProps =
  | { readonly tracks: readonly SdkTrack[]; readonly owned?: undefined; readonly gain?: undefined }
  | { readonly owned: readonly OwnedTrack[]; readonly gain?: (identity: string) => number; readonly tracks?: undefined };

export function RoomAudio(props: RoomAudioProps) {
  const items = props.owned
    ? props.owned.map((o) => ({ track: o.track, volume: props.gain ? props.gain(o.identity) : 1 }))
    : props.tracks.map((track) => ({ track, volume: 1 }));
  return (
    <>
      {items.map(({ track, volume }, i) => (
        <AudioElement key={track.sid ?? track.mediaStreamTrack.id ?? i} track={track} volume={volume} />
      ))}
    </>
  );
}

// The speaker test of the device check: four rising notes on the chosen
// output.

export const TUNE_NOTES_HZ = [523.25, 659.25, 783.99, 1046.5] as const;
export const TUNE_LEAD_S = 0.05;
export const TUNE_STEP_S = 0.45;
export const TUNE_PEAK = 0.25;
export const TUNE_ATTACK_S = 0.03;
export const TUNE_FADE_S = 0.42;
export const TUNE_CLOSE_MS = 2_500;

type SinkContext = AudioContext & { setSinkId?: (id: string) => Promise<void> };

/** Plays the tune; true when it could play (on `deviceId` when the platform can route there). */
export async function playTune(deviceId?: string): Promise<boolean> {
  const Ctx = audioContextClass();
  if (!Ctx) return false;
  let ctx: SinkContext | null = null;
  try {
    ctx = new Ctx() as SinkContext;
    if (deviceId && typeof ctx.setSinkId === 'function') await ctx.setSinkId(deviceId);
    if (ctx.state === 'suspended') await ctx.resume();
    const t0 = ctx.currentTime + TUNE_LEAD_S;
    TUNE_NOTES_HZ.forEach((hz, i) => {
      const c = ctx as SinkContext;
      const start = t0 + i * TUNE_STEP_S;
      const osc = c.createOscillator();
      osc.type = 'triangle';
      osc.frequency.value = hz;
      const gain = c.createGain();
      gain.gain.setValueAtTime(0, start);
      gain.gain.linearRampToValueAtTime(TUNE_PEAK, start + TUNE_ATTACK_S);
      gain.gain.exponentialRampToValueAtTime(0.001, start + TUNE_FADE_S);
      osc.connect(gain);
      gain.connect(c.destination);
      osc.start(start);
      osc.stop(start + TUNE_STEP_S);
    });
    const done = ctx;
    setTimeout(() => closeQuietly(done), TUNE_CLOSE_MS);
    return true;
  } catch {
    closeQuietly(ctx);
    return false;
  }
}

// Whether the page may start audio yet. A page opened by a reload or a link
// has had no user gesture, and audio started then hangs until one comes.

/** True when a fresh audio context already runs; true without audio support (nothing to wait for). */
export function audioCanStart(): boolean {
  const Ctx = audioContextClass();
  if (!Ctx) return true;
  let ctx: AudioContext | null = null;
  try {
    ctx = new Ctx();
    return ctx.state === 'running';
  } catch {
    return true;
  } finally {
    closeQuietly(ctx);
  }
}

const GESTURES = ['pointerdown', 'keydown'] as const;

/** Starts from `audioCanStart` and turns true at the first pointer or key press on the page. */
export function useAudioUnlocked(): boolean {
  const [unlocked, setUnlocked] = useState(audioCanStart);
  useEffect(() => {
    if (unlocked) return;
    const on = () => setUnlocked(true);
    for (const g of GESTURES) window.addEventListener(g, on, { capture: true, once: true });
    return () => {
      for (const g of GESTURES) window.removeEventListener(g, on, { capture: true });
    };
  }, [unlocked]);
  return unlocked;
}

// The audio outputs the student can choose between, when the platform lets
// the page route audio to one.

export interface Speaker {
  deviceId: string;
  label: string;
}

export function canChooseSpeaker(): boolean {
  const Ctx = audioContextClass();
  return !!Ctx && typeof (Ctx.prototype as { setSinkId?: unknown }).setSinkId === 'function';
}

/** The outputs with an id, without the virtual "default"; none when outputs cannot be chosen or read. */
export async function listSpeakers(): Promise<Speaker[]> {
  if (!canChooseSpeaker()) return [];
  try {
    const devices = (await navigator.mediaDevices?.enumerateDevices?.()) ?? [];
    return devices
      .filter((d) => d.kind === 'audiooutput' && d.deviceId && d.deviceId !== 'default')
      .map((d) => ({ deviceId: d.deviceId, label: d.label }));
  } catch {
    return [];
  }
}
