// The room screen's props from what the controller read and holds. Data is
// rebuilt every render; callbacks come from `useStableCallbacks`, so their
// identity never changes while the screen lives.

import { shareSlotOf } from '../lib/share';
import type { ShareBackend, ShareEvent, StageRef } from '@moravine/classroom-kit/share/model';
import type { ShareViewGrant } from '@moravine/classroom-kit/room/main-share-view/main-share-view';
import { useRef } from 'react';
import type { MediaPrefs, RoomConnection } from '@moravine/classroom-kit/livekit/useRoom';
import type { UiLevel } from '@moravine/classroom-kit/board/screens/levels';
import type { StudentFocus } from '@moravine/classroom-kit/logic/focus';
import { frameOf } from '@moravine/classroom-kit/room/spot-float';
import type { AgeBand, HandView, Reaction, RoomPersonRef, SpeakEvent, StudentRoomProps } from '@moravine/classroom-kit/room/props';
import type { ClassroomRaisedHandsQuery, ClassSessionFieldsFragment } from '../api';
import type { Gender } from '../lib/frozen-gender';
import type { RoomShell, ShareSurface } from '../lib/shell';
import type { StudentRoomActivities } from '@moravine/classroom-kit/room/activities/index';

/** Every function-valued prop the controller hands the screen. */
export interface RoomCallbacks {
  onMediaChange: StudentRoomProps['onMediaChange'];
  onLeft: StudentRoomProps['onLeft'];
  onLeave: StudentRoomProps['onLeave'];
  onRaise: StudentRoomProps['onRaise'];
  onLower: StudentRoomProps['onLower'];
  onReact: StudentRoomProps['onReact'];
  onSpeakResult: StudentRoomProps['onSpeakResult'];
  onWatermarkSeen: StudentRoomProps['onWatermarkSeen'];
  onLeaveStage: StudentRoomProps['board']['onLeaveStage'];
  onPin: StudentRoomProps['board']['onPin'];
  onViewChange: StudentRoomProps['workspace']['onViewChange'];
  onSyncLost: StudentRoomProps['workspace']['onSyncLost'];
  onMicReport: StudentRoomProps['mic']['onReport'];
}

// eslint-disable-next-line @typescript-eslint/no-explicit-any
type Fns<T> = { [K in keyof T]: (...args: any[]) => any };

/** One function per key for the component's life, each calling the latest one rendered. */
export function useStableCallbacks<T extends Fns<T>>(fns: T): T {
  const latest = useRef(fns);
  latest.current = fns;
  const stable = useRef<T | null>(null);
  if (stable.current === null) {
    const out: Record<string, unknown> = {};
    for (const k of Object.keys(fns) as (keyof T & string)[]) out[k] = (...args: unknown[]) => latest.current[k](...args);
    stable.current = out as T;
  }
  return stable.current;
}

export interface RoomPropsInputs {
  session: ClassSessionFieldsFragment;
  /** The session's `reactionsOff` as the activities read last said it. */
  reactionsOff?: boolean;
  viewer: { id: string; fullName: string };
  /** The gender of a teacher or assistant as frozen for this stay. */
  gender(id: string, g: Gender | undefined): Gender | undefined;
  connection: RoomConnection | null;
  media: MediaPrefs;
  reconnecting: boolean;
  lostHint: number | null;
  hands: ClassroomRaisedHandsQuery['raisedHands']['hands'] | undefined;
  reactions: Record<string, Reaction>;
  reactionStamps: Record<string, number>;
  speakEvent: SpeakEvent | null;
  focus: StudentFocus;
  rejoinedLeftAt: string | null;
  watermarkSeen: boolean;
  level: UiLevel | undefined;
  ageBand: AgeBand | undefined;
  board: Omit<StudentRoomProps['board'], 'onLeaveStage' | 'onPin'>;
  workspace: { controller: unknown | null; reachable: boolean };
  mutedAt: number | null;
  /** Quick activities and stars; absent in tests of other parts. */
  activities?: StudentRoomActivities;
  chat?: StudentRoomProps['chat'];
  /** Which shell the room runs in: the share texts and the surface question depend on it. */
  shell: RoomShell;
  /** The surface choice before the system chooser (the macOS shell only). */
  pickSurface?: (surface: ShareSurface) => void;
  /** The stars each tile draws. */
  starsOf?: (accountId: string) => number;
  /** The screen share's latest slot event, its backend, the stage of the board read and the capture guard. */
  share?: { event: ShareEvent | null; backend: ShareBackend | null; initialStage: StageRef | null; guardTitle?: string; shareView?: () => Promise<ShareViewGrant> };
}

function personOf(p: ClassSessionFieldsFragment['teacher'], gender: RoomPropsInputs['gender']): RoomPersonRef | undefined {
  if (!p) return undefined;
  return { id: p.id, fullName: p.fullName, gender: gender(p.id, p.gender) ?? null };
}

export function handViewsOf(hands: RoomPropsInputs['hands']): HandView[] {
  return (hands ?? []).map((h) => ({ accountId: h.account.id, fullName: h.account.fullName, raisedAt: h.raisedAt, position: h.position, pin: h.pin ? { ...h.pin } : null }));
}

export function roomPropsOf(i: RoomPropsInputs, cb: RoomCallbacks): StudentRoomProps {
  const s = i.session;
  const teacher = personOf(s.teacher, i.gender);
  const assistant = personOf(s.assistant, i.gender);
  return {
    language: s.language,
    header: {
      subjectName: s.subjectName,
      className: s.className,
      teacherName: teacher?.fullName ?? '',
      teacherGender: teacher?.gender ?? null,
      startsAt: s.startsAt,
      endsAt: s.endsAt,
    },
    viewer: i.viewer,
    ...(teacher ? { teacher } : {}),
    ...(assistant ? { assistant } : {}),
    ...(i.ageBand ? { ageBand: i.ageBand } : {}),
    // Withheld by the controller only while it asks for a new token: a
    // channel that is merely offline must leave the media room to ride out
    // the drop and report its own loss.
    connection: i.connection,
    media: i.media,
    onMediaChange: cb.onMediaChange,
    reconnecting: i.reconnecting,
    onLeft: cb.onLeft,
    lostHint: i.lostHint,
    onLeave: cb.onLeave,
    hands: handViewsOf(i.hands),
    onRaise: cb.onRaise,
    onLower: cb.onLower,
    onReact: cb.onReact,
    reactions: i.reactions,
    reactionStamps: i.reactionStamps,
    speakEvent: i.speakEvent,
    onSpeakResult: cb.onSpeakResult,
    focus: i.focus,
    rejoinedLeftAt: i.rejoinedLeftAt,
    // Mode OFF draws nothing, whatever text the school left in it.
    watermark: s.watermark && s.watermark.mode !== 'OFF' && s.watermark.text.trim() !== '' ? s.watermark.text : null,
    watermarkSeen: i.watermarkSeen,
    onWatermarkSeen: cb.onWatermarkSeen,
    peerCamsAllowed: s.peerCamsAllowed ?? true,
    spotlight: s.spotlight ? { accountId: s.spotlight.accountId, fullName: s.spotlight.fullName, since: s.spotlight.since, frame: frameOf(s.spotlight.frame) } : null,
    board: { ...i.board, ...(i.level ? { level: i.level } : {}), onLeaveStage: cb.onLeaveStage, onPin: cb.onPin },
    workspace: { ...i.workspace, onViewChange: cb.onViewChange, onSyncLost: cb.onSyncLost },
    mic: { myMic: s.myMic, micPolicyVersion: s.micPolicyVersion, mutedAt: i.mutedAt, onReport: cb.onMicReport },
    host: { lost: s.hostLostAt !== null, hasController: s.controller !== null, leftOnPurpose: s.hostLeftOnPurpose },
    chat: i.chat ?? null,
    share: {
      slot: shareSlotOf(s),
      allowStudentScreenshare: s.allowStudentScreenshare,
      allowed: s.allowStudentScreenshare,
      event: i.share?.event ?? null,
      backend: i.share?.backend ?? null,
      staffIds: [teacher?.id, assistant?.id].filter((x): x is string => !!x),
      initialStage: i.share?.initialStage ?? null,
      ...(i.share?.guardTitle ? { guardTitle: i.share.guardTitle } : {}),
      ...(i.share?.shareView ? { shareView: i.share.shareView } : {}),
      shell: i.shell,
      ...(i.shell === 'macos' && i.pickSurface ? { pickSurface: i.pickSurface } : {}),
    },
    groups: { status: s.groupsStatus, version: s.groupsVersion },
    // The welcome toast gives way to the join band; the teacher may have turned reactions off.
    activities: {
      ...(i.activities ? { ...i.activities, ...(i.activities.joinCue ? { joinBand: 'joined' } : {}) } : {}),
      ...(i.reactionsOff ? { reactionsOff: true } : {}),
      ...(i.starsOf ? { starsOf: i.starsOf } : {}),
    },
  };
}

export interface ReactionsIn {
  of: Record<string, Reaction>;
  at: Record<string, number>;
}

/** One more reaction of `from`: its stamp always changes, so two in the same millisecond are two. */
export function withReaction(r: ReactionsIn, from: string, emoji: Reaction): ReactionsIn {
  return { of: { ...r.of, [from]: emoji }, at: { ...r.at, [from]: (r.at[from] ?? 0) + 1 } };
}
