// A speaking turn on this device: invited, reported, ended. Pure steps that
// answer the effects to run (toasts, reports, the mic wish); the hook clocks
// them and runs the effects.

import type { RoomMediaProblem } from '../../../logic/device-check';
import type { SpeakEvent } from '../../../room/props';

export type TurnFailReason = 'MIC_BLOCKED' | 'NO_MIC' | 'NETWORK';

export function failReasonOf(p: RoomMediaProblem): TurnFailReason {
  if (p === 'none') return 'NO_MIC';
  if (p === 'network') return 'NETWORK';
  return 'MIC_BLOCKED';
}

export interface Invite {
  readonly turnId: string;
  readonly who: string;
  /** Told already (or the board's own toast says it). */
  readonly told: boolean;
  readonly reported: 'SPEAKING' | 'FAILED' | null;
}

export interface TurnState {
  readonly invite: Invite | null;
  readonly open: boolean;
  readonly endedAt: number | null;
  readonly lastSeq: number;
  /** The mic problem shown above the dock while a turn waits for a mic. */
  readonly help: RoomMediaProblem | null;
}

export const TURN_START: TurnState = Object.freeze({ invite: null, open: false, endedAt: null, lastSeq: 0, help: null });

export type TurnEffect =
  | { kind: 'tell'; key: 'invitedToastWho' | 'invitedWho'; who: string }
  | { kind: 'report'; turnId: string; status: 'SPEAKING' | 'FAILED'; reason?: TurnFailReason }
  | { kind: 'micWish'; on: boolean }
  | { kind: 'turnDone' };

export interface MicFacts {
  /** In the room with the own microphone track live. */
  live: boolean;
  problem: RoomMediaProblem | null;
}

export interface Step {
  next: TurnState;
  effects: TurnEffect[];
}

/** The mic came up, failed or recovered. */
export function turnOnMic(s: TurnState, m: MicFacts): Step {
  const inv = s.invite;
  if (!s.open || !inv) return { next: s.help && !m.problem ? { ...s, help: null } : s, effects: [] };
  const effects: TurnEffect[] = [];
  if (m.live) {
    if (!inv.told) effects.push({ kind: 'tell', key: 'invitedToastWho', who: inv.who });
    if (inv.reported !== 'SPEAKING') effects.push({ kind: 'report', turnId: inv.turnId, status: 'SPEAKING' });
    return { next: { ...s, help: null, invite: { ...inv, told: true, reported: 'SPEAKING' } }, effects };
  }
  if (m.problem && inv.reported === null) {
    if (!inv.told) effects.push({ kind: 'tell', key: 'invitedWho', who: inv.who });
    effects.push({ kind: 'report', turnId: inv.turnId, status: 'FAILED', reason: failReasonOf(m.problem) });
    return { next: { ...s, help: m.problem, invite: { ...inv, told: true, reported: 'FAILED' } }, effects };
  }
  if (s.help && !m.problem) return { next: { ...s, help: null }, effects };
  return { next: s, effects };
}

/** A speak event; `byBoard` when the student went onto or off the board just now. */
export function turnOnEvent(s: TurnState, e: SpeakEvent, f: { now: number; byBoard: boolean; who: string; mic: MicFacts }): Step {
  if (e.seq <= s.lastSeq) return { next: s, effects: [] };
  if (e.kind === 'invited') {
    const opened: TurnState = { ...s, lastSeq: e.seq, open: true, help: null, invite: { turnId: e.turnId, who: f.who, told: f.byBoard, reported: null } };
    const after = turnOnMic(opened, f.mic);
    return { next: after.next, effects: [{ kind: 'micWish', on: true }, ...after.effects] };
  }
  const inv = s.invite;
  if (inv && inv.turnId !== e.turnId) return { next: { ...s, lastSeq: e.seq }, effects: [] };
  const effects: TurnEffect[] = [{ kind: 'micWish', on: false }];
  if (!f.byBoard && inv?.reported !== 'FAILED') effects.push({ kind: 'turnDone' });
  return { next: { ...s, lastSeq: e.seq, invite: null, open: false, endedAt: f.now, help: null }, effects };
}

/** The invitation's wait for the mic is over: say it without the mic clause if still untold. */
export function turnOnTellTimer(s: TurnState, turnId: string): Step {
  const inv = s.invite;
  if (!inv || inv.turnId !== turnId || inv.told) return { next: s, effects: [] };
  return { next: { ...s, invite: { ...inv, told: true } }, effects: [{ kind: 'tell', key: 'invitedWho', who: inv.who }] };
}
