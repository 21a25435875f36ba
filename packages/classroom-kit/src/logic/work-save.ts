// Where the student's work is, as the top bar and the workspace say it: saved
// on the server, still being sent, kept on this device while offline, or not
// sent although the server answers.

/** Offline this long before the student is told. */
export const WORK_OFFLINE_NOTICE_MS = 5_000;
/** The server answered this long while the work still does not reach it: sending failed. */
export const WORK_FAILED_AFTER_MS = 10_000;
/** Closed by the session's own end (signed out elsewhere): the room's notice says it, not the pill. */
const CLOSE_SIGNED_OUT = 4401;

export type WorkPill = 'saved' | 'sending' | 'offline' | 'failed';
export type WorkBanner = 'offline' | 'full';

export interface WorkSyncView {
  pill: WorkPill | null;
  banner: WorkBanner | null;
}

export interface WorkSyncFacts {
  status: string;
  closed: { code: number } | null;
  boardClosed: boolean;
  queueFull: boolean;
  flushing: number;
  offlineSince: number | null;
}

export interface WorkSyncWhere {
  /** The class channel is up: the server can be reached. */
  reachable: boolean;
  /** The student is on their work (banners there, pills elsewhere). */
  inWork: boolean;
  /** How long the server has been reachable, 0 when it is not. */
  reachableFor: number;
}

const NONE: WorkSyncView = { pill: null, banner: null };

export function workSyncView(s: WorkSyncFacts, now: number, w: WorkSyncWhere): WorkSyncView {
  if (s.queueFull) return { pill: null, banner: 'full' };
  const closed = s.status === 'closed' || s.closed !== null;
  if (closed && s.closed?.code !== CLOSE_SIGNED_OUT && !s.boardClosed) return { pill: 'failed', banner: null };
  const offlineLong = s.offlineSince !== null && now - s.offlineSince >= WORK_OFFLINE_NOTICE_MS;
  const away = (): WorkSyncView => {
    if (w.reachableFor >= WORK_FAILED_AFTER_MS) return { pill: 'failed', banner: null };
    return w.inWork ? { pill: null, banner: 'offline' } : { pill: 'offline', banner: null };
  };
  if (!w.reachable && !closed) return s.status === 'online' || offlineLong ? away() : NONE;
  if (s.status === 'online') return { pill: s.flushing > 0 ? 'sending' : 'saved', banner: null };
  if ((s.status === 'offline' || s.status === 'connecting') && offlineLong) return away();
  return { pill: 'saved', banner: null };
}
