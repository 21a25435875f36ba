// The one record the in-class controller hands the room screen. The kit
// never calls GraphQL, the realtime channel or the shell: everything the
// screen shows arrives here as data, and everything it does leaves through
// these callbacks. The controller keeps every callback's identity across
// renders, so the screen may list them in effect dependencies.
// Imported as '@moravine/classroom-kit/room/props'.

import type { ReactNode } from 'react';
import type { BoardSync } from '../board/sync';
import type { UiLevel } from '../board/screens/levels';
import type { BoardViewInfo } from '../board/screens/board-props';
import type { MediaPrefs, OnLeft, RoomConnection } from '../livekit/useRoom';
import type { StudentFocus } from '../logic/focus';
import type { WorkBanner } from '../logic/work-save';
import type { ToastSpec } from '../screens/student-room/toast-slot';
import type { StudentDockProps } from '../screens/student-room/dock/StudentDock';
import type { SpotFrame } from './spot-float';

export type RoomLanguage = 'VI' | 'EN';
export type Gender = 'MALE' | 'FEMALE' | null;
export type AgeBand = 'LITTLE' | 'KID' | 'TEEN' | 'SENIOR';
export type StudentView = 'stage' | 'board' | 'workspace';

export interface RoomPersonRef {
  id: string;
  fullName: string;
  gender: Gender;
}

export interface RoomHeader {
  subjectName: string;
  className: string;
  teacherName: string;
  teacherGender: Gender;
  /** ISO times of the lesson. */
  startsAt: string;
  endsAt: string;
}

export type Reaction = 'CLAP' | 'HEART' | 'SMILE' | 'THINKING' | 'THUMBS_UP' | 'WOW';

export interface HandView {
  accountId: string;
  fullName: string;
  raisedAt: string;
  position: number;
  pin: HandPin | null;
}

export interface HandPin {
  boardId: string;
  pageId: string;
  /** Tenths of a board unit. */
  x: number;
  y: number;
}

export type SpeakEvent = { kind: 'invited'; turnId: string; from: string | null; seq: number } | { kind: 'ended'; turnId: string; seq: number };
export type SpeakStatus = 'ACCEPTED' | 'SPEAKING' | 'DONE' | 'FAILED' | 'DECLINED';

export interface FocusNotice {
  kind: 'captureBlocked' | 'pinAsk';
  seq: number;
}
export interface SpotlightView {
  accountId: string;
  fullName: string;
  since: string;
  /** Where the teacher placed the floating frame over the board; absent: centred. */
  frame?: SpotFrame | null;
}

/** The board's session and data it was opened with; `initial` is the board read. */
export interface ActiveBoard {
  sync: BoardSync;
  initial: unknown;
}

export interface StudentRoomBoard {
  /** The teacher's board shown to the class, else null. */
  active: ActiveBoard | null;
  /** The class board's sync even while hidden; null without one; absent when not known yet. */
  classSync?: BoardSync | null;
  level?: UiLevel;
  /** Counts the teacher's "hide board" operations. */
  hiddenSeq: number;
  /** Pages of the class board, as last read. */
  pageCount: number;
  /** Settles with the school's answer, so the board can say when going back failed. */
  onLeaveStage(): Promise<unknown> | void;
  /** Settles with the school's answer to the pin. */
  onPin(pin: HandPin): Promise<unknown> | void;
  /** Screens owned by the stage and board parts; opaque to the controller. */
  sources?: unknown;
  showcase?: unknown;
  uploadImage?: unknown;
  assetUrl?: (assetId: string) => Promise<string>;
  tabBackgroundUrl?: unknown;
  math?: unknown;
  classTotal?: number;
}

export interface StudentRoomWorkspace {
  /** Null while being created. */
  controller: unknown | null;
  reachable: boolean;
  onViewChange(view: StudentView): void;
  onSyncLost(): void;
  markDone?: (broadcastId: string, done: boolean) => Promise<unknown>;
}

export interface StudentRoomMic {
  myMic: string | null;
  micPolicyVersion: number;
  /** When the teacher last muted this student once (ms), else null. */
  mutedAt: number | null;
  onReport(kind: string, version: number, reason?: string): void;
}

export interface StudentRoomHost {
  lost: boolean;
  hasController: boolean;
  leftOnPurpose: boolean;
}

export type { StudentRoomGroups } from './groups/room-groups';
import type { GroupStage } from './student-group/HsGroupRoom';
export type { GroupStage } from './student-group/HsGroupRoom';
import type { StudentRoomGroups } from './groups/room-groups';
export type StudentRoomActivities = Record<string, unknown>;
export type StudentRoomShare = Record<string, unknown>;
/** The class chat store of the stay. */
export type ChatStoreRef = object;

/** Places in the board bar that the teacher's board draws into. */
export interface BoardPlaces {
  status: HTMLElement | null;
  notice: HTMLElement | null;
  actions: HTMLElement | null;
}

/** A toast for the room's one slot. */
export type RoomToast = ToastSpec;

/**
 * The room's parts drawn by others: each later room feature fills one. An
 * absent slot draws nothing (or the room's own stand-in, named below).
 */
export interface StudentRoomSlots {
  /**
   * The teacher's board on its tab; `hidden` while another tab or screen shows (it stays
   * mounted), and drawn on from the last board shown while the teacher has hidden it.
   */
  teacherBoard?(p: { active: ActiveBoard; places: BoardPlaces; hidden: boolean; toast(t: RoomToast): void; onViewInfo?(info: BoardViewInfo | null): void }): ReactNode;
  /** The student's work on its tab; without it the loading frame shows. `banner`: the work's own save banner. */
  workspace?(p: { controller: unknown; places: BoardPlaces; hidden: boolean; toast(t: RoomToast): void; banner?: WorkBanner | null }): ReactNode;
  /**
   * The group board inside the group room, which replaces every main-room screen; `stage`
   * holds the column beside the board and the dock below. Without it the board's skeleton shows.
   */
  groupRoom?(stage: GroupStage): ReactNode;
  /** The camera column beside the teacher on the stage. */
  people?(): ReactNode;
  /**
   * The dock under the stage; without it the leave button stands alone. `dock` is the
   * room's `StudentDock` props: the slot adds where the page runs and the middle controls.
   */
  dock?(p: { onLeave(): void; dock: DockSlotProps }): ReactNode;
  /** Activity and speaking pills, first in the status cluster. */
  pills?(): ReactNode;
  /** The student's star pill. */
  stars?(): ReactNode;
  /** Overlays at the room root (quizzes); the toast renders after them. */
  /** Over every screen; `groupRoom` while the group room stands in for the main room's screens. */
  overlay?(o: { groupRoom: boolean }): ReactNode;
}

export type DockSlotProps = Omit<StudentDockProps, 'inShell' | 'children'>;

/**
 * Room actions the dock, the palette and the own shortcuts offer only when
 * given: a command that would do nothing is not shown.
 */
export interface RoomActions {
  /** The hand, when not the props' own raise and lower. */
  hand?: { up: boolean; toggle(): void };
  /** The chat panel, and what the young bands' message button needs. */
  chat?: { open: boolean; toggle(): void; classChatOn: boolean; directFromOthers: boolean; unread: number };
  dmTeacher?: () => void;
  /** Reactions that may be sent now (not locked by a quick check, a quiz or the school). */
  react?: (r: Reaction) => void;
  /** A quick check card is up: moves focus onto it. */
  quickCheck?: () => void;
  /** The student's speaking turn is open. */
  turnOpen?: boolean;
  /** The mic was pressed on (from the dock, the palette or its key), to explain a failure. */
  micTry?: () => void;
}

export interface StudentRoomProps {
  language: RoomLanguage;
  header: RoomHeader;
  viewer: { id: string; fullName: string };
  teacher?: RoomPersonRef;
  assistant?: RoomPersonRef;
  ageBand?: AgeBand;

  connection: RoomConnection | null;
  media: MediaPrefs;
  onMediaChange(media: MediaPrefs): void;
  reconnecting: boolean;
  onLeft: OnLeft;
  lostHint: number | null;
  /** Confirmed leave; resolves when the controller has left the lesson. */
  onLeave(): Promise<void>;

  hands: HandView[];
  /** Settle with the school's answer; a refusal or network failure rejects. */
  onRaise(): Promise<unknown> | void;
  onLower(): Promise<unknown> | void;
  onReact(reaction: Reaction): Promise<unknown> | void;
  reactions: Record<string, Reaction>;
  reactionStamps: Record<string, number>;
  speakEvent: SpeakEvent | null;
  onSpeakResult(turnId: string, status: SpeakStatus, reason?: string): void;

  focus: StudentFocus;
  rejoinedLeftAt: string | null;
  watermark: string | null;
  watermarkSeen: boolean;
  onWatermarkSeen(): void;
  focusNotice?: FocusNotice;

  peerCamsAllowed?: boolean;
  spotlight: SpotlightView | null;

  board: StudentRoomBoard;
  workspace: StudentRoomWorkspace;
  mic: StudentRoomMic;
  host: StudentRoomHost;

  chat: ChatStoreRef | null;
  share: StudentRoomShare;
  groups: StudentRoomGroups;
  activities: StudentRoomActivities;

  slots?: StudentRoomSlots;
  actions?: RoomActions;
}

/** Every callback of the props, by path, for tests of identity across renders. */
export function callbacksOf(p: StudentRoomProps): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  const walk = (o: Record<string, unknown>, at: string) => {
    for (const [k, v] of Object.entries(o)) {
      if (typeof v === 'function') out[at + k] = v;
      else if (v && typeof v === 'object' && (k === 'board' || k === 'workspace' || k === 'mic')) walk(v as Record<string, unknown>, `${at}${k}.`);
    }
  };
  walk(p as unknown as Record<string, unknown>, '');
  return out;
}
