// Focus mode: the names the room and the application share, the port to
// the device that locks the class in place, and the pure rules of the
// link watch (how long the control channel may be gone before the device
// unlocks itself).

export type FocusState = 'OFF' | 'LOCKING' | 'LOCKED' | 'LOST' | 'FAILED';

export type FocusEventKind =
  | 'LEFT_APP'
  | 'SWITCHED_WINDOW'
  | 'UNPINNED'
  | 'RETURNED'
  | 'LOCK_FAILED'
  | 'UNLOCKED_OFFLINE'
  | 'LEFT_FOCUS_REJOIN'
  | 'MULTI_MONITOR';

export type FocusFailReason = 'OLD_APP' | 'PIN_DECLINED' | 'OS_ERROR';

export const FOCUS_STATES: readonly FocusState[] = ['OFF', 'LOCKING', 'LOCKED', 'LOST', 'FAILED'];
export const FOCUS_EVENT_KINDS: readonly FocusEventKind[] = [
  'LEFT_APP',
  'SWITCHED_WINDOW',
  'UNPINNED',
  'RETURNED',
  'LOCK_FAILED',
  'UNLOCKED_OFFLINE',
  'LEFT_FOCUS_REJOIN',
  'MULTI_MONITOR',
];
export const FOCUS_FAIL_REASONS: readonly FocusFailReason[] = ['OLD_APP', 'PIN_DECLINED', 'OS_ERROR'];

export type FocusCapability = 'FOCUS_LOCK' | 'CAPTURE_BLOCK';

export const FOCUS_CAPABILITIES: readonly FocusCapability[] = ['FOCUS_LOCK', 'CAPTURE_BLOCK'];

export type FocusLossCause = 'SWITCHED_WINDOW' | 'LEFT_APP' | 'UNPINNED';

/** What the student sees of focus mode. */
export type StudentFocus = 'off' | 'locking' | 'on' | 'unlockedOffline';

export type FocusBridgeEvent =
  | { type: 'lost'; cause: FocusLossCause; at: Date }
  | { type: 'returned'; at: Date }
  | { type: 'screens'; count: number; at: Date };

/** The device side of focus mode. */
export interface FocusBridge {
  capabilities(): Promise<readonly FocusCapability[]>;
  /** Rejects when the device could not be locked. */
  lock(): Promise<void>;
  /** Safe to call any number of times. */
  unlock(): Promise<void>;
  setCaptureBlock(on: boolean): Promise<void>;
  /** Events arrive while locked; the result cancels. */
  subscribe(listener: (event: FocusBridgeEvent) => void): () => void;
}

/** One report about one session; absent and null mean the same. */
export interface FocusReport {
  state?: FocusState | null;
  event?: FocusEventKind | null;
  reason?: FocusFailReason | null;
  /** ISO 8601 in UTC with milliseconds (24 characters). */
  occurredAt?: string | null;
}

/** What the room knows of the session. */
export interface FocusRoom {
  sessionId: string;
  focusOn: boolean;
  captureBlock: boolean;
}

/** What the room reads back. */
export interface FocusView {
  focus: StudentFocus;
  /** The device is really locked. */
  locked: boolean;
  /** Focus is on but the device could not be locked. */
  failed: boolean;
}

export const FOCUS_OFFLINE_UNLOCK_MS = 60_000;
export const OUTBOX_RETRY_MIN_MS = 5_000;
export const OUTBOX_RETRY_MAX_MS = 60_000;
export const OUTBOX_MAX_SERVER_FAILS = 20;

/** Texts of the room's focus pill, toasts and full-screen card. */
export const FOCUS_TEXTS = {
  vi: {
    locking: 'Đang bật tập trung…',
    on: 'Tập trung: đang bật',
    unlockedOffline: 'Mất kết nối — đã mở khoá máy',
    offToast: 'Giáo viên đã tắt tập trung',
    onToast: 'Giờ Tập trung — cả lớp cùng chú ý nhé',
    askTitle: 'Giáo viên bật chế độ Tập trung',
    askText: 'Lớp học sẽ hiện toàn màn hình để bạn tập trung nghe giáo viên.',
    askButton: 'Vào chế độ tập trung',
  },
  en: {
    locking: 'Turning on focus mode…',
    on: 'Focus: on',
    unlockedOffline: 'Connection lost — device unlocked',
    offToast: 'Your teacher turned off focus mode',
    onToast: "Focus time — let's pay attention together",
    askTitle: 'Your teacher turned on Focus',
    askText: 'The class will fill your screen so you can focus.',
    askButton: 'Go full screen',
  },
} as const;

/** The focus lock holds the class (or is taking hold of it). */
export function focusHolds(focus: StudentFocus): boolean {
  return focus === 'on' || focus === 'locking';
}

/**
 * A browser locks by full screen, which only a gesture can start: while focus
 * is on (or locking) and the page is not in full screen, the room asks for one.
 */
export function asksForFullscreen(focus: StudentFocus, fullscreen: boolean): boolean {
  return focusHolds(focus) && !fullscreen;
}

/** The room's toast for a change of what the student sees, or null. */
export function focusToastOf(before: StudentFocus, after: StudentFocus): 'offToast' | 'onToast' | null {
  if (before === after) return null;
  if (after === 'off') return 'offToast';
  if (before === 'off' && (after === 'locking' || after === 'on')) return 'onToast';
  return null;
}

/** The report a device event makes while locked in a room. */
export function focusReportOf(event: FocusBridgeEvent): FocusReport {
  const occurredAt = event.at.toISOString();
  switch (event.type) {
    case 'lost':
      return { state: 'LOST', event: event.cause, occurredAt };
    case 'returned':
      return { state: 'LOCKED', event: 'RETURNED', occurredAt };
    case 'screens':
      // Several screens do not change the state.
      return { event: 'MULTI_MONITOR', occurredAt };
  }
}

export function sameFocusReport(a: FocusReport, b: FocusReport): boolean {
  return (
    (a.state ?? null) === (b.state ?? null) &&
    (a.event ?? null) === (b.event ?? null) &&
    (a.reason ?? null) === (b.reason ?? null) &&
    (a.occurredAt ?? null) === (b.occurredAt ?? null)
  );
}

/** Whether the control channel has been gone, and for how long. */
export interface LinkWatch {
  /** ms time the channel was first seen down, or null. */
  readonly downSince: number | null;
  /** Down for the full offline period. */
  readonly unlocked: boolean;
}

export const initialLinkWatch: LinkWatch = Object.freeze({ downSince: null, unlocked: false });

export function nextLinkWatch(watch: LinkWatch, healthy: boolean, now: number): LinkWatch {
  if (healthy) return watch.downSince === null && !watch.unlocked ? watch : initialLinkWatch;
  const downSince = watch.downSince ?? now;
  return { downSince, unlocked: watch.unlocked || now - downSince >= FOCUS_OFFLINE_UNLOCK_MS };
}

/** How long until the device unlocks itself, or null when no count runs. */
export function msUntilOfflineUnlock(watch: LinkWatch, now: number): number | null {
  if (watch.downSince === null || watch.unlocked) return null;
  return Math.max(0, watch.downSince + FOCUS_OFFLINE_UNLOCK_MS - now);
}

/** The view from the controller's flags. */
export function focusViewOf(s: {
  room: FocusRoom | null;
  locked: boolean;
  failed: boolean;
  offlineAt: number | null;
}): FocusView {
  const on = !!s.room?.focusOn;
  const focus: StudentFocus =
    s.offlineAt !== null ? 'unlockedOffline' : !on ? 'off' : s.locked || s.failed ? 'on' : 'locking';
  return { focus, locked: s.locked, failed: s.failed && on };
}

export function sameFocusView(a: FocusView, b: FocusView): boolean {
  return a.focus === b.focus && a.locked === b.locked && a.failed === b.failed;
}
