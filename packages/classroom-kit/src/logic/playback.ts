// The class's shared playback: where the teacher's command puts the media
// now, what a student's player does to keep up, and how its time reads.

export type PlaybackState = 'PLAYING' | 'PAUSED' | 'UNSPECIFIED';
export type DriftAction = 'wait' | 'play' | 'pause' | 'seek' | 'stay';

export const PLAYBACK_CHECK_MS = 2_000;
export const DRIFT_LIMIT_MS = 1_000;
export const STALL_LIMIT_MS = 4_000;
export const END_GUARD_MS = 250;
export const WEB_LOAD_TIMEOUT_MS = 8_000;
export const DURATION_TOLERANCE_MS = 1_000;
export const YT_READY_TIMEOUT_MS = 20_000;
export const MEDIA_RETRY_MS = 5_000;
export const MEDIA_RETRY_MAX_MS = 30_000;
export const SOURCE_CHIP_MS = 4_000;
/** The progress line is redrawn this often while playing. */
export const SNAP_EVERY_MS = 500;

export interface PositionInput {
  state: PlaybackState;
  positionMs: number;
  atMs: number | null;
  serverNowMs: number;
  elapsedMs: number;
  durationMs: number;
}

export function playbackPosition(i: PositionInput): { ms: number; ended: boolean } {
  let pos = i.positionMs;
  if (i.state === 'PLAYING' && i.atMs !== null) pos += Math.max(0, i.serverNowMs - i.atMs) + Math.max(0, i.elapsedMs);
  pos = Math.max(0, pos);
  if (i.durationMs > 0 && pos >= i.durationMs) return { ms: i.durationMs, ended: true };
  return { ms: pos, ended: false };
}

export interface DriftInput {
  ready: boolean;
  localState: PlaybackState;
  localMs: number;
  targetState: PlaybackState;
  targetMs: number;
}

export function driftAction(i: DriftInput): DriftAction {
  if (!i.ready) return 'wait';
  const want = i.targetState === 'PLAYING';
  const have = i.localState === 'PLAYING';
  if (want && !have) return 'play';
  if (!want && have) return 'pause';
  return Math.abs(i.localMs - i.targetMs) > DRIFT_LIMIT_MS ? 'seek' : 'stay';
}

export function isStalled(playing: boolean, sinceMovedMs: number): boolean {
  return playing && sinceMovedMs > STALL_LIMIT_MS;
}

/** Seeking exactly to the end ends a video and freezes its clock: stop just short of it. */
export function clampSeekMs(ms: number, durationMs: number): number {
  if (durationMs > 0 && ms > durationMs - END_GUARD_MS) return Math.max(0, durationMs - END_GUARD_MS);
  return Math.max(0, ms);
}

/** The later command wins. */
export function seqAction(appliedSeq: number, seq: number): 'apply' | 'drop' {
  return seq > appliedSeq ? 'apply' : 'drop';
}

const two = (n: number) => String(n).padStart(2, '0');

export function mediaClock(ms: number): string {
  const s = Math.floor(Math.max(0, ms) / 1000);
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  return h > 0 ? `${h}:${two(m)}:${two(s % 60)}` : `${Math.floor(s / 60)}:${two(s % 60)}`;
}

export function playbackLabel(posMs: number, durationMs: number): string {
  return durationMs > 0 ? `${mediaClock(posMs)} / ${mediaClock(durationMs)}` : mediaClock(posMs);
}

/** Rebuild delay after the n-th failed load: 5 s, 10 s, 20 s, then 30 s. */
export function retryDelayMs(attempt: number): number {
  return Math.min(MEDIA_RETRY_MAX_MS, MEDIA_RETRY_MS * 2 ** Math.min(Math.max(0, attempt), 3));
}

const SHORT_HOST = 'youtu.be';
const MAIN_HOST = 'youtube.com';
const NOCOOKIE_HOST = 'youtube-nocookie.com';
const ID = /^[A-Za-z0-9_-]{6,20}$/;

/** A host on the service's domain: the domain itself or a name under it, on a dot boundary. */
const under = (host: string, domain: string) => host === domain || host.endsWith(`.${domain}`);

export function youtubeIdOf(address: string): string | null {
  let u: URL;
  try {
    u = new URL(address);
  } catch {
    return null;
  }
  if (u.protocol !== 'https:' && u.protocol !== 'http:') return null;
  const labels = u.hostname.toLowerCase().split('.');
  if (labels[0] === 'www' || labels[0] === 'm') labels.shift();
  const host = labels.join('.');
  const segs = u.pathname.split('/').filter((s) => s !== '');
  let id: string | null | undefined = null;
  if (host === SHORT_HOST) id = segs[0];
  else if (under(host, MAIN_HOST) || under(host, NOCOOKIE_HOST)) {
    id = u.searchParams.get('v');
    if (!id && (segs[0] === 'embed' || segs[0] === 'shorts' || segs[0] === 'live')) id = segs[1];
  }
  return id && ID.test(id) ? id : null;
}
