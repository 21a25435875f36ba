// The room's people parts: a camera tile that reads the same on the stage,
// in the camera column and in the side strip, and the top bar's network
// signal in its three forms.

import { memo, type ReactNode } from 'react';
import { TrackVideo } from '../livekit/media';
import type { SdkTrack } from '../livekit/room-sdk';
import { Icon } from './icon';
import { SignalBars } from './signal-bars';
import type { RoomSignal } from '../logic/room-signal';

export type MicMark = 'on' | 'off' | 'locked' | null;

export interface VideoTileProps {
  id: string;
  size: 'big' | 'list';
  label: string;
  state: 'sending' | 'video' | 'initials' | 'audioOnly';
  track: SdkTrack | null;
  mirrored?: boolean;
  initials: string;
  /** Under "sending" and audio-only tiles. */
  note?: string | null;
  speaking: boolean;
  mic: MicMark;
  /** Read before the name by screen readers. */
  micText: string;
  camOff?: string | null;
  flag?: { kind: 'onboard' | 'hand'; text: string } | null;
  stars?: { row: number } | { count: number } | null;
  starsText?: string;
  reaction?: string | null;
  pill?: string | null;
  weakText?: string;
  /** View transition name; absent for tiles that must not fly. */
  vt?: string;
  part?: string;
  /** A star rose just now: one flies up over the tile. */
  starFly?: boolean;
  /** The host tag on the lead teacher's tile. */
  tag?: string | null;
  /** The tile's own controls (the staff menu), drawn over it. */
  menu?: ReactNode;
}

const REACTION_EMOJI: Readonly<Record<string, string>> = { CLAP: '👏', HEART: '❤️', SMILE: '😊', THINKING: '🤔', THUMBS_UP: '👍', WOW: '😮' };

export const VideoTile = memo(function VideoTile(p: VideoTileProps) {
  const video = p.state === 'video' ? p.track : null;
  return (
    <figure
      className="room-tile room-ptile"
      data-part={p.part ?? 'class-tile'}
      data-id={p.id}
      data-size={p.size}
      data-state={p.state}
      data-speaking={p.speaking && p.state !== 'sending' ? '' : undefined}
      data-video={video ? '' : undefined}
      data-onboard={p.flag?.kind === 'onboard' ? '' : undefined}
      style={p.vt ? { viewTransitionName: p.vt } : undefined}
    >
      <TrackVideo track={video} mirrored={p.mirrored} className="room-tile-video" />
      {!video ? (
        <span className="room-tile-empty room-ptile-avatar" aria-hidden="true" data-busy={p.state === 'sending' ? '' : undefined}>
          {p.initials}
        </span>
      ) : null}
      {p.note ? <span className="room-ptile-note">{p.note}</span> : null}
      {p.pill ? <span className="room-ptile-pill">{p.pill}</span> : null}
      {p.tag ? <span className="room-tile-tag room-ptile-tag" data-part="host-tag">{p.tag}</span> : null}
      {p.flag ? (
        <span className="room-ptile-flag" data-flag={p.flag.kind}>
          <Icon name={p.flag.kind === 'hand' ? 'ph-hand' : 'ph-pencil-simple'} small />
          <span>{p.flag.text}</span>
        </span>
      ) : null}
      {p.reaction ? (
        <span className="room-ptile-reaction" aria-hidden="true">
          {REACTION_EMOJI[p.reaction] ?? ''}
        </span>
      ) : null}
      {p.stars ? (
        <span className="room-ptile-stars" data-part="tile-stars" role="img" aria-label={p.starsText}>
          <span aria-hidden="true">{'row' in p.stars ? '★'.repeat(p.stars.row) : `★ ${p.stars.count}`}</span>
        </span>
      ) : null}
      {p.starFly ? (
        <span className="room-ptile-star-fly" data-part="star-fly" aria-hidden="true">
          ★
        </span>
      ) : null}
      {p.menu}
      <figcaption className="room-tile-name room-ptile-name" title={p.label}>
        {p.mic ? (
          <span className="room-ptile-mic" data-mic={p.mic}>
            <Icon name={p.mic === 'on' ? 'ph-microphone' : 'ph-microphone-slash'} small />
            <span className="room-sr">{p.micText}</span>
          </span>
        ) : null}
        <span className="truncate">{p.label}</span>
        {p.camOff ? (
          <span className="room-ptile-camoff">
            <Icon name="ph-video-camera-slash" small />
            <span className="room-sr">{p.camOff}</span>
          </span>
        ) : null}
        {p.state === 'audioOnly' ? (
          <span className="room-ptile-weak" title={p.weakText}>
            <SignalBars level={1} />
          </span>
        ) : null}
      </figcaption>
    </figure>
  );
});

/** Bars with their text in the tooltip and the label. */
export function SignalLabel({ level, busy, text }: { level: 1 | 2 | 3; busy?: boolean; text: string }) {
  return (
    <span className="room-signal" data-part="net-signal" data-level={level} data-busy={busy ? '' : undefined} role="img" aria-label={text} title={text}>
      <SignalBars level={level} busy={busy} />
    </span>
  );
}

/** The weak-network fallback holds video back. */
export function VideoPausedSignal({ text, tip }: { text: string; tip: string }) {
  return (
    <span className="room-signal room-signal-paused" data-part="net-signal" data-paused="" title={tip} aria-label={tip}>
      <Icon name="ph-wifi-slash" small />
      <span>{text}</span>
    </span>
  );
}

/** The work board is offline: disabled bars. */
export function NoNetSignal({ text }: { text: string }) {
  return (
    <span className="room-signal" data-part="net-signal" data-offline="" role="img" aria-label={text} title={text} aria-disabled="true">
      <SignalBars level={1} />
    </span>
  );
}

/** The top bar's signal as chosen by `roomSignalOf`, in the room's texts. */
export function RoomSignalView({ signal, t }: { signal: RoomSignal; t: (key: string) => string }) {
  switch (signal.kind) {
    case 'none':
      return null;
    case 'paused':
      return <VideoPausedSignal text={t(signal.text)} tip={t(signal.tip)} />;
    case 'offline':
      return <NoNetSignal text={t(signal.text)} />;
    case 'bars':
      return <SignalLabel level={signal.level} busy={signal.busy} text={t(signal.text)} />;
  }
}

export { ToolButton, TipAnchor, toolNameOf, type ToolButtonProps } from './tool-button';
export { DockToggle, MediaToggle, type DockToggleProps, type DockToggleTexts } from './dock-toggle';
