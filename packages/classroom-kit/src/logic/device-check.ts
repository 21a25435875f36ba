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

// ---- the device check screen's decisions ----

export type SpeakerStatus = 'preparing' | 'ask' | 'ok' | 'err';
export type Shell = 'browser' | 'safari' | 'macos' | 'windows' | 'linux' | 'tablet';
export type DeviceResult = 'PASSED' | 'FAILED';
export interface DeviceReport {
  mic: DeviceResult;
  camera: DeviceResult;
}
export type FailedDevices = 'both' | 'mic' | 'cam';

/** What the screen hands to the room-entry flow. */
export interface JoinChoice {
  micOn: boolean;
  camOn: boolean;
  micDeviceId?: string;
  camDeviceId?: string;
  deviceCheck?: DeviceReport;
}

/** The join button takes presses only this long after the screen became ready (a double click that opened it must not join). */
export const JOIN_ARM_MS = 500;
/** A join attempt that takes longer is reported as failed. */
export const JOIN_WAIT_MS = 30_000;

/** Five-bar meter. */
export function meterBars(level: number): number {
  const bars = Math.round(((Number.isFinite(level) ? level : 0) * 5) / 0.35);
  return Math.max(0, Math.min(5, bars));
}

export function micNeedsFix(mic: MicStatus): boolean {
  return mic !== 'ok' && mic !== 'checking';
}

/** Turned off, still opening and silent are no failures. */
export function deviceFailed(status: MicStatus | CamStatus): boolean {
  return status === 'blocked' || status === 'none' || status === 'busy' || status === 'pending';
}

export function deviceReport(mic: MicStatus, cam: CamStatus): DeviceReport {
  return { mic: deviceFailed(mic) ? 'FAILED' : 'PASSED', camera: deviceFailed(cam) ? 'FAILED' : 'PASSED' };
}

function which(mic: boolean, cam: boolean): FailedDevices | null {
  if (mic && cam) return 'both';
  if (mic) return 'mic';
  if (cam) return 'cam';
  return null;
}

export function failedDevices(report: DeviceReport): FailedDevices | null {
  return which(report.mic === 'FAILED', report.camera === 'FAILED');
}

export function deviceSettled(mic: MicStatus, micOpened: boolean, cam: CamStatus): boolean {
  return (mic !== 'checking' || micOpened) && cam !== 'opening';
}

export function blockedDevices(mic: MicStatus, cam: CamStatus): FailedDevices | null {
  return which(mic === 'blocked', cam === 'blocked');
}

export interface PermissionKeys {
  title: string;
  text: string;
  /** The alert has the button that opens the privacy pane. */
  openSettings: boolean;
}

/**
 * Text keys of the permission alert: the desktop shell says "Máy chưa cho…",
 * a browser "Trình duyệt đang chặn…"; the steps depend on where the switch is.
 */
type DesktopShell = Exclude<Shell, 'browser' | 'safari'>;
const isDesktopShell = (shell: Shell): shell is DesktopShell => shell !== 'browser' && shell !== 'safari';
const DESKTOP_STEPS: Record<DesktopShell, string> = { macos: 'permSteps.macos', windows: 'permSteps.windows', linux: 'permSteps.linux', tablet: 'permSteps.other' };

/** "Mở Cài đặt" is offered wherever the desktop shell can open the privacy pane: in the permission alert and in the gate alike. */
export function offersOpenSettings(shell: Shell, canOpenSettings: boolean): boolean {
  return isDesktopShell(shell) && canOpenSettings;
}

export function permissionKeys(blocked: FailedDevices, shell: Shell, canOpenSettings = false): PermissionKeys {
  if (!isDesktopShell(shell)) return { title: `permBrowser.${blocked}`, text: shell === 'safari' ? 'permSteps.safari' : 'permSteps.browser', openSettings: false };
  const title = `permApp.${blocked}`;
  if (offersOpenSettings(shell, canOpenSettings)) return { title, text: 'permSteps.openSettings', openSettings: true };
  return { title, text: DESKTOP_STEPS[shell], openSettings: false };
}

export interface JoinGuardTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const realTimers: JoinGuardTimers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

/**
 * Runs the join attempt; a throw, or no end within waitMs, calls onFail once.
 * Resolves true when the attempt ended in time; false when onFail was
 * called, so that a late answer is not applied after the error was shown.
 */
export async function guardJoin(
  run: () => Promise<unknown>,
  onFail: (e?: unknown) => void,
  waitMs: number = JOIN_WAIT_MS,
  timers: JoinGuardTimers = realTimers,
): Promise<boolean> {
  let failed = false;
  const fail = (e?: unknown) => {
    if (failed) return;
    failed = true;
    onFail(e);
  };
  const timer = timers.setTimeout(() => fail(), waitMs);
  try {
    await run();
    return !failed;
  } catch (e) {
    fail(e);
    return false;
  } finally {
    timers.clearTimeout(timer);
  }
}

// ---- speakers remembered per output ----

export const SPEAKER_OK_PREFIX = 'moravine.edu.spkOk:';

type SpeakerStore = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

function pageStore(): SpeakerStore | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export function speakerKey(outputId: string | null | undefined): string {
  return SPEAKER_OK_PREFIX + (outputId || 'default');
}

/** Storage that cannot be read only means asking again. */
export function speakerRemembered(outputId: string | null | undefined, store: SpeakerStore | null = pageStore()): boolean {
  try {
    return store?.getItem(speakerKey(outputId)) === '1';
  } catch {
    return false;
  }
}

export function rememberSpeaker(outputId: string | null | undefined, heard: boolean, store: SpeakerStore | null = pageStore()): void {
  try {
    if (heard) store?.setItem(speakerKey(outputId), '1');
    else store?.removeItem(speakerKey(outputId));
  } catch {
    // Not remembered: the question comes again next time.
  }
}

/** The next output in the list, cyclic. */
export function nextSpeaker(outputs: readonly string[], current: string | null | undefined): string | null {
  if (outputs.length === 0) return null;
  const at = outputs.indexOf(current || 'default');
  return outputs[(at + 1) % outputs.length] ?? null;
}
