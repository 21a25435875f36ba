// The share slot and the student's own share as records, and the pure rules
// over them: which events count, who holds the slot, what a refusal or a
// lost slot tells the student, and how source labels and names are shown.

export type ShareRole = 'MAIN_TEACHER' | 'ASSISTANT' | 'STUDENT';
export type ShareGender = 'MALE' | 'FEMALE' | null;

/** The session's one share slot, from every session read. */
export interface ShareSlot {
  shareId: string;
  /** Account id, also the media identity. */
  sharerId: string;
  sharerName: string;
  sharerGender: ShareGender;
  role: ShareRole;
  /** Server ISO time. */
  startedAt: string;
  /** The session's share version read with the slot; absent from older servers. */
  version?: number;
}

export type ShareState = 'STARTED' | 'STOPPED';
export type ShareStopReason = 'STOPPED_BY_SELF' | 'STOPPED_BY_TEACHER' | 'TAKEN_OVER' | 'PERMISSION_OFF' | 'ENDED';

/** One `screenshare.changed` message. */
export interface ShareEvent {
  shareId: string;
  /** "" when the message names nobody. */
  sharerId: string;
  state: ShareState;
  reason: ShareStopReason | null;
  /** The slot's own sequence. */
  version: number;
}

export interface StageRef {
  /** null = the class board. */
  boardId: string | null;
  /** The stage shows this share. */
  shareId: string | null;
}

export type ShellKind = 'browser' | 'safari' | 'macos' | 'windows' | 'linux';
export type Surface = 'screen' | 'window';

export interface ShareStartError {
  code: string;
  sharerName?: string;
  sharerGivenName?: string;
  sharerIsStudent?: boolean;
}

export interface ShareBackend {
  /** Takes the slot for the student; answers the slot as read after it. */
  start(): Promise<ShareSlot>;
  stop(shareId: string): Promise<void>;
}

export interface SourceLabel {
  key: 'shareSrcScreen' | 'shareSrcWindow' | 'shareSrcWindowAny' | 'shareSrcTab' | 'shareSrcTabAny';
  name?: string;
}

export type SharePhase = 'picking' | 'opening' | 'live';

export interface MyShare {
  phase: SharePhase;
  shareId: string | null;
  label: SourceLabel | null;
  /** The stage shows it. */
  staged: boolean;
}

export type CaptureProblem = 'cancelled' | 'blocked' | 'unsupported' | 'failed';

export interface ShareNotice {
  key: string;
  vars?: Record<string, string>;
  tone: 'info' | 'warn';
}

export const SHARE_PICK_TIMEOUT_MS = 60_000;
export const SHARE_OPEN_TIMEOUT_MS = 20_000;
export const SHARE_PERMISSION_WAIT_MS = 5_000;
export const SHARE_TRACK_GRACE_MS = 2_000;
export const SHARE_VEIL_MS = 2_600;
/** After a stop from the bar, focus goes back to the dock's button. */
export const SHARE_FOCUS_RETURN_MS = 250;
/** How often the share frame reads whether its stream is paused. */
export const SHARE_SLOW_POLL_MS = 1_000;

/** The track-name prefix of a staff share not tied to the board. */
export const PLAIN_PREFIX = 'plain:';

export const isStaffRole = (r: ShareRole): boolean => r === 'MAIN_TEACHER' || r === 'ASSISTANT';

// ---- the dock button ----

export type ShareButton =
  | { shown: false }
  | { shown: true; pressed: boolean; locked: false }
  | { shown: true; pressed: false; locked: true; reason: ShareNotice };

export function studentShareButton(allowed: boolean, slot: ShareSlot | null, me: string, mine: boolean): ShareButton {
  if (mine || (slot && slot.sharerId === me)) return { shown: true, pressed: true, locked: false };
  if (!allowed) return { shown: false };
  if (!slot) return { shown: true, pressed: false, locked: false };
  return { shown: true, pressed: false, locked: true, reason: busyNotice(slot) };
}

function busyNotice(slot: ShareSlot): ShareNotice {
  return isStaffRole(slot.role) ? { key: 'shareBusyTeacher', tone: 'warn' } : { key: 'shareBusyKid', vars: { name: slot.sharerName }, tone: 'warn' };
}

// ---- capture ----

export function captureProblemOf(e: unknown): CaptureProblem {
  const name = e && typeof e === 'object' && 'name' in e ? String((e as { name: unknown }).name) : '';
  const message = e && typeof e === 'object' && 'message' in e ? String((e as { message: unknown }).message) : '';
  switch (name) {
    case 'NotAllowedError':
    case 'SecurityError':
      // The system's own refusal (the screen-recording right) says so; a dismissed chooser does not.
      return /system/i.test(message) ? 'blocked' : 'cancelled';
    case 'AbortError':
    case 'NotFoundError':
      return 'cancelled';
    case 'NotReadableError':
      return 'blocked';
    case 'NotSupportedError':
    case 'TypeError':
    case 'InvalidStateError':
      return 'unsupported';
    default:
      return 'failed';
  }
}

/** The app's own window, picked while the session blocks capture of it. */
export function isOwnWindow(guardTitle: string | undefined, surface: string | undefined, label: string): boolean {
  return !!guardTitle && surface === 'window' && label.trim().startsWith(guardTitle);
}

// ---- refusals and lost slots ----

export function startErrorNotice(e: ShareStartError, slot: ShareSlot | null): ShareNotice {
  switch (e.code) {
    case 'SHARE_BUSY': {
      const name = e.sharerGivenName || e.sharerName;
      if (e.sharerIsStudent === true && name) return { key: 'shareBusyKid', vars: { name }, tone: 'warn' };
      if (e.sharerIsStudent === false) return { key: 'shareBusyTeacher', tone: 'warn' };
      return slot ? busyNotice(slot) : { key: 'shareBusyAny', tone: 'warn' };
    }
    case 'SHARE_NOT_ALLOWED':
    case 'FORBIDDEN':
      return { key: 'shareNotAllowed', tone: 'warn' };
    default:
      return { key: 'shareStartErr', tone: 'warn' };
  }
}

/** The notice of a stop the server sent; null says nothing. */
export function myStopNotice(reason: ShareStopReason | null): ShareNotice | null {
  if (reason === 'PERMISSION_OFF') return { key: 'shareOffToast', tone: 'warn' };
  if (reason === 'STOPPED_BY_TEACHER') return { key: 'shareStoppedByTeacher', tone: 'warn' };
  return null;
}

export interface OwnShareRef {
  shareId: string;
  startedAt: string | null;
  version: number | null;
}

/** Another share is newer than the student's: by version when both are known, else by start time, else assumed. */
export function isNewerShare(mine: OwnShareRef, other: { version?: number | null; startedAt?: string | null }): boolean {
  if (mine.version != null && other.version != null) return other.version > mine.version;
  if (mine.startedAt && other.startedAt) return Date.parse(other.startedAt) >= Date.parse(mine.startedAt);
  return true;
}

export type LostExplain = { notice: ShareNotice | null } | { wait: true };

/**
 * Why the student's share was lost, from the latest event and the slot as
 * read; `wait` while nothing tells yet. `callOf` names a sharer as the
 * student calls them.
 */
export function lostSlotNotice(
  mine: string,
  event: ShareEvent | null,
  slot: ShareSlot | null,
  callOf: (sharerId: string, slot: ShareSlot | null) => string | null,
): LostExplain {
  const taken = (name: string | null): LostExplain => ({ notice: name ? { key: 'shareTakenBy', vars: { name }, tone: 'warn' } : { key: 'shareTaken', tone: 'warn' } });
  if (event && event.state === 'STARTED' && event.shareId !== mine) return taken(callOf(event.sharerId, slot && slot.shareId === event.shareId ? slot : null));
  if (slot && slot.shareId !== mine) return taken(callOf(slot.sharerId, slot));
  if (event && event.state === 'STOPPED' && event.shareId === mine && event.reason !== 'TAKEN_OVER') return { notice: myStopNotice(event.reason) };
  return { wait: true };
}

/** After the grace time, with still nothing known. */
export function lostSlotFallback(mine: string, event: ShareEvent | null): ShareNotice {
  if (event && event.state === 'STOPPED' && event.shareId === mine && event.reason === 'TAKEN_OVER') return { key: 'shareTaken', tone: 'warn' };
  return { key: 'shareStartErr', tone: 'warn' };
}

// ---- the server ends the student's share ----

export type ServerEnd = { end: false } | { end: true; notice: ShareNotice | null; explain: boolean };

/** What a new event means for the student's share (the event is newer than the applied version). */
export function serverEndOf(mine: OwnShareRef, e: ShareEvent): ServerEnd {
  if (e.state === 'STOPPED' && e.shareId === mine.shareId) {
    if (e.reason !== 'TAKEN_OVER') return { end: true, notice: myStopNotice(e.reason), explain: false };
    return { end: true, notice: null, explain: true };
  }
  if (e.state === 'STARTED' && e.shareId !== mine.shareId && isNewerShare(mine, { version: e.version })) return { end: true, notice: null, explain: true };
  return { end: false };
}

export type SlotCheck = 'confirm' | 'keep' | 'end';

/** The safety net on a slot read while the student shares (messages can be lost). */
export function slotCheckOf(mine: OwnShareRef, slot: ShareSlot | null, confirmed: boolean, live: boolean): SlotCheck {
  if (slot && slot.shareId === mine.shareId) return 'confirm';
  // Right after publishing the read may not show the share yet.
  if (!slot) return confirmed && live ? 'end' : 'keep';
  return isNewerShare(mine, slot) ? 'end' : 'keep';
}

/** Applies events in slot order: an event not newer than the last applied one is dropped. */
export class ShareEventGate {
  private last = -Infinity;
  accept(e: ShareEvent): boolean {
    if (e.version <= this.last) return false;
    this.last = e.version;
    return true;
  }
  /** A slot read carries the version too: events at or below it are old news. */
  seen(version: number | undefined): void {
    if (version != null && version > this.last) this.last = version;
  }
}

// ---- source labels and names ----

const INTERNAL_ID = /^(screen|window|web-contents-media-stream|display|tab)[:/]/i;

export function sourceLabelOf(surface: string | undefined, label: string): SourceLabel {
  const name = INTERNAL_ID.test(label) ? '' : label.trim();
  if (surface === 'monitor') return { key: 'shareSrcScreen' };
  if (surface === 'browser') return name ? { key: 'shareSrcTab', name } : { key: 'shareSrcTabAny' };
  return name ? { key: 'shareSrcWindow', name } : { key: 'shareSrcWindowAny' };
}

const SOURCE_KEYS = new Set<string>(['shareSrcScreen', 'shareSrcWindow', 'shareSrcWindowAny', 'shareSrcTab', 'shareSrcTabAny']);

/** Reads a staff share's track name: [plain:] key | name. */
export function shareSourceOfTrackName(trackName: string | undefined | null): SourceLabel | null {
  if (!trackName) return null;
  const raw = trackName.startsWith(PLAIN_PREFIX) ? trackName.slice(PLAIN_PREFIX.length) : trackName;
  const bar = raw.indexOf('|');
  const key = bar < 0 ? raw : raw.slice(0, bar);
  const name = bar < 0 ? '' : raw.slice(bar + 1).trim();
  if (!SOURCE_KEYS.has(key)) return null;
  if (key === 'shareSrcWindow' && !name) return { key: 'shareSrcWindowAny' };
  if (key === 'shareSrcTab' && !name) return { key: 'shareSrcTabAny' };
  if (key === 'shareSrcScreen' || key.endsWith('Any')) return { key: key as SourceLabel['key'] };
  return { key: key as SourceLabel['key'], name };
}

export const MID_NAME_MAX = 24;

/** A long name cut in the middle, its end (and a file extension) kept. */
export function midName(name: string): string {
  const chars = [...name];
  const n = chars.length;
  if (n <= MID_NAME_MAX) return name;
  const dot = name.lastIndexOf('.');
  const extLen = dot >= 0 ? [...name.slice(dot)].length : 0;
  const e = dot >= 0 && extLen <= 6 ? extLen : 0;
  const k = Math.min(n - 4, e + 13);
  const head = MID_NAME_MAX - 1 - k;
  return `${chars.slice(0, Math.max(head, 1)).join('')}…${chars.slice(n - k).join('')}`;
}

/** The plain-share rule: a staff member other than the student, their screen's track name marked plain. */
export function isPlainShare(slot: ShareSlot | null, me: string, trackName: string | null | undefined): boolean {
  return !!slot && slot.sharerId !== me && isStaffRole(slot.role) && !!trackName && trackName.startsWith(PLAIN_PREFIX);
}
