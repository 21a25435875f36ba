// What the student's player shows, from the class's command, the player's
// snapshot and its flags: the length and position drawn, the pause
// overlay, the loading text, the playing error and the tap-to-play notice.

import { DURATION_TOLERANCE_MS } from '../../logic/playback';
import type { DriverSnap, MediaKind, MediaState } from './follower';

export type PauseText = 'finished' | 'paused' | 'waiting' | null;
export type LoadingText = 'page' | 'audio' | 'video' | null;

export interface DisplayInput {
  kind: MediaKind;
  materialId: string;
  /** The command's state and position. */
  commandState: string;
  commandMs: number;
  /** The class target now. */
  targetMs: number;
  ended: boolean;
  serverDurationMs: number;
  media: MediaState;
  /** The web frame's own loading text (the page did not load yet). */
  pageLoading?: boolean;
}

export interface MediaDisplay {
  paused: boolean;
  durationMs: number;
  positionMs: number;
  pause: PauseText;
  loading: LoadingText;
  error: boolean;
  tap: boolean;
}

/** The player's length, unless it may be an advertisement's. */
export function durationViewOf(kind: MediaKind, snap: DriverSnap, serverMs: number): number {
  const readable = kind === 'audio' || (kind === 'youtube' && !snap.playing);
  const serverOff = serverMs === 0 || Math.abs(serverMs - snap.durationMs) > DURATION_TOLERANCE_MS;
  if (readable && snap.ready && snap.durationMs > 0 && serverOff) return snap.durationMs;
  return serverMs || snap.durationMs;
}

export function mediaDisplay(i: DisplayInput): MediaDisplay {
  // A snapshot of another item (the player is reused across tabs) never shows.
  const snap: DriverSnap = i.media.snap.key === i.materialId ? i.media.snap : { ready: false, playing: false, timeMs: 0, durationMs: 0, key: i.materialId };
  const web = i.kind === 'web';
  const durationMs = web ? 0 : durationViewOf(i.kind, snap, i.serverDurationMs);
  const paused = i.commandState !== 'PLAYING' || i.ended;
  const positionMs = i.ended && durationMs > 0 ? durationMs : !snap.ready ? (durationMs > 0 ? Math.min(i.targetMs, durationMs) : i.targetMs) : snap.timeMs;
  const pause: PauseText = web || !paused ? null : i.ended ? 'finished' : i.commandMs > 0 ? 'paused' : 'waiting';
  const rebuilt = i.media.attempt > 0;
  const loading: LoadingText = web ? (i.pageLoading ? 'page' : null) : snap.ready || i.media.broken || i.media.badLink || rebuilt ? null : i.kind === 'audio' ? 'audio' : 'video';
  const refused = i.media.failed && !snap.playing;
  const tap = refused && !i.media.broken && !paused && !snap.playing && !web;
  const error = !paused && !tap && (refused || i.media.broken || i.media.badLink || (rebuilt && !snap.ready));
  return { paused, durationMs, positionMs, pause, loading, error, tap };
}
