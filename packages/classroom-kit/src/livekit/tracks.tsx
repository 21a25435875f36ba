// Media elements for room tracks. Video is attached through the SDK so that
// adaptive stream sees the tile's size; audio plays from hidden elements with
// a volume per owner (classmates lowered while the teacher talks to all
// groups).

import { useEffect, useRef } from 'react';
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
