// What the room gets of the session's activities: one whole read at a time,
// with the server time of the read, and the callbacks the app answers with.

import type { AgeBand } from '../props';

export type TimerState = 'RUNNING' | 'STOPPED' | 'DONE';

export interface ActTimerView {
  id: string;
  state: TimerState;
  endsAt: string;
  durationS: number;
  /** Minutes the teacher added, in seconds. */
  extraS: number;
  label: string;
  /** 0…1 of the board frame, or null for the default place. */
  pos: { x: number; y: number } | null;
}

export interface ActPickView {
  id: string;
  accountId: string;
  displayName: string;
  round: number;
  dismissed: boolean;
  pickedInRound: number;
  presentTotal: number;
}

/** EMOJI3, CONFIDENCE5, NUMBER, LETTER, or a kind this build does not know, kept as is. */
export type QuickCheckKind = string;

export interface ActQuickCheckView {
  id: string;
  kind: QuickCheckKind;
  question: string;
  ended: boolean;
  /** counts[i]: students who chose value i + 1; empty until this student answered or the check ended. */
  counts: readonly number[];
  answered: number;
  total: number;
  /** 0: not chosen. */
  myValue: number;
  shared: boolean;
  optionCount: number;
}

export type StarVisibility = 'SELF' | 'ALL' | 'OFF';
export type StarReason = 'SPOKE_WELL' | 'DID_WELL' | 'HELPED_PEER' | 'IMPROVED' | 'QUIZ_FULL';

export interface StarEntryView {
  id: string;
  studentId: string;
  reason: StarReason;
  givenAt: string;
  givenBy: string;
}

export interface StarsView {
  visibility: StarVisibility;
  myCount: number;
  counts: readonly { accountId: string; count: number }[];
  total: number;
  recent: readonly StarEntryView[];
  mine: readonly StarEntryView[];
}

export interface SessionActivitiesView {
  timer: ActTimerView | null;
  pick: ActPickView | null;
  quickCheck: ActQuickCheckView | null;
  plan: null;
  serverNow: string;
  quizRun: unknown;
  stars: StarsView | null;
  studentPlan: unknown;
}

export interface JoinCue {
  kind: 'joined' | 'reconnected';
  seq: number;
}

export interface StarEvent {
  seq: number;
  starId: string;
  delta: number;
  reason: StarReason;
}

/** The room's input for quick activities and stars. */
export interface StudentRoomActivities {
  /** Undefined until the first read. */
  data: SessionActivitiesView | undefined;
  reactionsOff: boolean;
  answer(quickCheckId: string, value: number): Promise<unknown>;
  joinCue: JoinCue | null;
  quiz?: unknown;
  starEvent: StarEvent | null;
  refetch(): void;
}

/** What the activity layers need of the room around them. */
export interface ActivityRoom {
  viewer: { id: string; fullName: string };
  ageBand?: AgeBand;
  /** Other non-staff people of the class, for the pick's shuffle. */
  classmates: readonly { id: string; fullName: string }[];
  staff: readonly { id: string; call: string; lead: boolean }[];
  /** The room's media is flaky: keys do not choose. */
  flaky?: boolean;
  /** A quiz overlay is up: no quick check card. */
  quizUp?: boolean;
}
