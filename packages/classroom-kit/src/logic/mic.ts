// The lead teacher's connection as the class sees it: when the strip about
// a lost teacher shows, and which kind it is. Pure, clocked by the caller.

/** A teacher who came back is not announced lost again for this long. */
export const HOST_BANNER_DEBOUNCE_MS = 3_000;
/** The "assistant holds the class" banner shows once this long per episode. */
export const HOST_ONCE_MS = 6_000;

export type HostKind = 'teacherGone' | 'assistantHolds' | 'classContinues';

export interface HostWatch {
  /** Since when the teacher is lost (first seen), else null. */
  readonly since: number | null;
  /** When the teacher was last seen back, else null. */
  readonly backAt: number | null;
}

export const HOST_START: HostWatch = Object.freeze({ since: null, backAt: null });

export function observeHost(w: HostWatch, lost: boolean, now: number): HostWatch {
  if (lost) return w.since === null ? { since: now, backAt: w.backAt } : w;
  // Only a return counts as "back": a teacher never lost delays nothing.
  return w.since === null ? w : { since: null, backAt: now };
}

/** When the strip may show: from `since`, not earlier than 3 s after the teacher was last back. */
export function hostShowsAt(w: HostWatch): number | null {
  if (w.since === null) return null;
  return w.backAt === null ? w.since : Math.max(w.since, w.backAt + HOST_BANNER_DEBOUNCE_MS);
}

export function hostShown(w: HostWatch, now: number): boolean {
  const at = hostShowsAt(w);
  return at !== null && now >= at;
}

export function hostKindOf(h: { leftOnPurpose: boolean; hasController: boolean }): HostKind {
  if (h.leftOnPurpose) return 'teacherGone';
  return h.hasController ? 'assistantHolds' : 'classContinues';
}

// The teacher's microphone commands as this device applies them.

export type MicPolicy = 'OPEN' | 'LOCKED';
export type MicOverride = 'DEFAULT' | 'ALLOW' | 'DENY';
/** The student's own microphone as the session read says it: the override wins over the policy. */
export type MyMic = 'FOLLOW_POLICY' | 'LOCKED' | 'ALLOWED' | 'DENIED';
export type MicReportKind = 'MUTED_BY_TEACHER' | 'LOCKED_ACK' | 'FAILED';
export type MicNotice = 'mutedOnce' | 'unlocked' | 'unlockedMine' | 'allowed' | 'denied';

/** Mic commands this close to the end of a turn belong to the turn. */
export const TURN_END_MS = 3_000;
/** A mic that went off this recently still counts as on (the server cuts the track first). */
export const REMOTE_MUTE_MS = 3_000;
export const ALLOWED_SETTLE_MS = 800;
export const MIC_TIP_MS = 6_000;
export const MIC_ALLOWED_TOAST_MS = 8_000;
export const MIC_TRY_SETTLE_MS = 1_500;
export const INVITE_TOAST_WAIT_MS = 1_500;

const MY_MIC: readonly string[] = ['FOLLOW_POLICY', 'LOCKED', 'ALLOWED', 'DENIED'];

export function myMicOf(v: string | null | undefined): MyMic | null {
  return v != null && MY_MIC.includes(v) ? (v as MyMic) : null;
}

export function canEnableMic(m: MyMic): boolean {
  return m === 'FOLLOW_POLICY' || m === 'ALLOWED';
}

/** On now, or turned off less than `REMOTE_MUTE_MS` ago. */
export function micOnLately(on: boolean, offAt: number | null, now: number): boolean {
  return on || (offAt !== null && now - offAt < REMOTE_MUTE_MS);
}

export interface MicApplied {
  readonly version: number;
  readonly state: MyMic;
}

export interface MicReaction {
  readonly apply: boolean;
  readonly mute: boolean;
  readonly report: 'MUTED_BY_TEACHER' | 'LOCKED_ACK' | null;
  readonly notice: MicNotice | null;
}

const IGNORE: MicReaction = Object.freeze({ apply: false, mute: false, report: null, notice: null });

/** What a (version, state) read does on a device that applied `applied` (null: nothing yet). */
export function reactToMic(applied: MicApplied | null, incoming: MicApplied, micOn: boolean): MicReaction {
  if (applied && incoming.version < applied.version) return IGNORE;
  if (applied && incoming.version === applied.version && incoming.state === applied.state) return IGNORE;
  const from = applied?.state ?? null;
  const entering = from !== null && from !== incoming.state;
  switch (incoming.state) {
    case 'LOCKED':
    case 'DENIED':
      return { apply: true, mute: micOn, report: 'LOCKED_ACK', notice: incoming.state === 'DENIED' && entering ? 'denied' : null };
    case 'ALLOWED':
      return { apply: true, mute: false, report: null, notice: entering ? 'allowed' : null };
    case 'FOLLOW_POLICY': {
      if (from === 'LOCKED') return { apply: true, mute: false, report: null, notice: 'unlocked' };
      if (from === 'DENIED') return { apply: true, mute: false, report: null, notice: 'unlockedMine' };
      if (!applied || incoming.version <= applied.version) return { apply: true, mute: false, report: null, notice: null };
      // The same permission at a higher version: the teacher muted the class once.
      return { apply: true, mute: micOn, report: 'MUTED_BY_TEACHER', notice: micOn ? 'mutedOnce' : null };
    }
  }
}

/** A change from ALLOWED back to the class rule while a turn is open or just ended belongs to the turn. */
export function endsTurn(from: MyMic | null, to: MyMic, turnOpen: boolean, turnEndedAt: number | null, now: number): boolean {
  if (from !== 'ALLOWED' || (to !== 'FOLLOW_POLICY' && to !== 'LOCKED')) return false;
  return turnOpen || (turnEndedAt !== null && now - turnEndedAt < TURN_END_MS);
}
