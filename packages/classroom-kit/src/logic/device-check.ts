// What the device check and the media layer make of devices, errors and
// network measurements. Pure, apart from `mediaPermission`, which only reads
// the browser's permission state.

export type MediaProblem = 'blocked' | 'none' | 'busy';
export type RoomMediaProblem = MediaProblem | 'network';
export type MicStatus = 'checking' | 'ok' | 'silent' | 'pending' | MediaProblem;
export type CamStatus = 'opening' | 'ok' | 'off' | 'pending' | MediaProblem;
export type NetStatus = 'checking' | 'ok' | 'weak' | 'fail';
export type NetLevel = 1 | 2 | 3;
export type PermissionStateOrNull = 'granted' | 'denied' | 'prompt' | null;

/** A device not opened after this long shows "pending": a hint to look for the permission prompt. */
export const MEDIA_OPEN_HINT_MS = 15_000;
/** Volume (RMS, 0 to 1) counted as a voice. */
export const MIC_VOICE_LEVEL = 0.06;
/** No voice for this long while checking gives "silent". */
export const MIC_SILENT_AFTER_MS = 6_000;

const BLOCKED_NAMES = new Set(['NotAllowedError', 'SecurityError', 'PermissionDeniedError']);
const NONE_NAMES = new Set(['NotFoundError', 'OverconstrainedError', 'DevicesNotFoundError']);

function errorName(error: unknown): string {
  if (error && typeof error === 'object' && 'name' in error && typeof error.name === 'string') return error.name;
  return '';
}

export function mediaProblemOf(error: unknown): MediaProblem {
  const name = errorName(error);
  if (BLOCKED_NAMES.has(name)) return 'blocked';
  if (NONE_NAMES.has(name)) return 'none';
  return 'busy';
}

function isDomException(error: unknown): boolean {
  return typeof DOMException !== 'undefined' && error instanceof DOMException;
}

/** In the room: a media-server error (numeric code, not a DOM exception) is the network's fault. */
export function roomMediaProblemOf(error: unknown): RoomMediaProblem {
  if (error && typeof error === 'object' && 'code' in error && typeof error.code === 'number' && !isDomException(error)) {
    return 'network';
  }
  return mediaProblemOf(error);
}

/** A switch-on in the room that neither finished nor failed. */
export function stalledMediaProblem(permission: PermissionStateOrNull, hasLocalTrack: boolean): RoomMediaProblem {
  if (permission === 'denied' || permission === 'prompt') return 'blocked';
  if (permission === 'granted') return 'network';
  return hasLocalTrack ? 'network' : 'blocked';
}

/** The browser's permission state for a device kind; null when it cannot be read. */
export async function mediaPermission(kind: 'microphone' | 'camera'): Promise<PermissionStateOrNull> {
  try {
    const permissions = typeof navigator === 'undefined' ? undefined : navigator.permissions;
    if (!permissions?.query) return null;
    const status = await permissions.query({ name: kind as PermissionName });
    const s = status.state;
    return s === 'granted' || s === 'denied' || s === 'prompt' ? s : null;
  } catch {
    return null;
  }
}

export function nextMicStatus(prev: MicStatus, level: number, listenedMs: number): MicStatus {
  if (prev === 'blocked' || prev === 'none' || prev === 'busy') return prev;
  if (level >= MIC_VOICE_LEVEL) return 'ok';
  if (prev === 'checking' && listenedMs >= MIC_SILENT_AFTER_MS) return 'silent';
  return prev;
}

/** The media server's connection quality as signal bars. */
export function qualityLevel(quality: unknown): NetLevel | null {
  if (quality === 'excellent') return 3;
  if (quality === 'good') return 2;
  if (quality === 'poor' || quality === 'lost') return 1;
  return null;
}

export function lossLevel(lost: number, received: number): NetLevel | null {
  const l = Math.max(0, lost || 0);
  const r = Math.max(0, received || 0);
  const total = l + r;
  if (total === 0) return null;
  const ratio = l / total;
  if (ratio <= 0.02) return 3;
  if (ratio <= 0.08) return 2;
  return 1;
}

export function rttLevel(rttMs: number): NetLevel {
  if (rttMs < 250) return 3;
  if (rttMs < 600) return 2;
  return 1;
}

export interface ProbeStats {
  lost: number;
  sent: number;
  rttMs?: number | null;
}

/** The lower of the loss and round-trip levels; a missing one counts as 3, both missing gives null. */
export function probeLevel({ lost, sent, rttMs }: ProbeStats): NetLevel | null {
  const loss = sent > 0 ? lossLevel(lost, sent - lost) : null;
  const rtt = rttMs != null && Number.isFinite(rttMs) ? rttLevel(rttMs) : null;
  if (loss === null && rtt === null) return null;
  return Math.min(loss ?? 3, rtt ?? 3) as NetLevel;
}
