// Records of the group activity as the student's device sees it.

export type GroupStatus = 'DRAFT' | 'RUNNING' | 'ENDED';
export type GroupMethod = 'AUTO' | 'MANUAL' | 'CHOOSE' | 'PRESET' | 'PREVIOUS';
export type InviteKind = 'NEW' | 'REOPEN';
export type VisitMode = 'OPEN' | 'SILENT';
export type AttachmentKind = 'CURRENT_PAGE' | 'MATERIAL' | 'BLANK';
export type RoomKind = 'MAIN' | 'GROUP';

export interface GroupMember {
  id: string;
  fullName: string;
}

export interface MyGroupInfo {
  id: string;
  idx: number;
  name: string;
  members: GroupMember[];
  /** A label only; the leader has no extra rights. */
  leaderId: string | null;
}

export interface GroupVisitor {
  id: string;
  fullName: string;
  mode: VisitMode;
}

export interface GroupAttachment {
  id: string;
  kind: AttachmentKind;
  title: string | null;
  pageIds: string[];
}

export interface GroupTask {
  no: number;
  text: string;
  questions: string[];
  attachments: GroupAttachment[];
  assignedAt: string | null;
}

export interface ChooseGroup {
  id: string;
  idx: number;
  name: string;
  members: GroupMember[];
  full: boolean;
}

/** The student's `myGroup` read; null means no group activity in the session. */
export interface MyGroupView {
  activityId: string;
  version: number;
  status: GroupStatus;
  group: MyGroupInfo | null;
  task: string | null;
  taskVersion: number;
  attachPageId: string | null;
  attachTitle: string | null;
  boardId: string | null;
  endsAt: string | null;
  returnAt: string | null;
  visitors: GroupVisitor[];
  broadcasting: boolean;
  handUp: boolean;
  presentRequestedAt: string | null;
  presentedAt: string | null;
  presentingGroupId: string | null;
  serverNow: string;
  micLocked: boolean;
  micVersion: number;
  chatLastSeq: number;
  roomKind: RoomKind | null;
  roomGroupId: string | null;
  method: GroupMethod;
  durationMinutes: number | null;
  questions: string[];
  submitRequired: boolean;
  allowReturn: boolean;
  attachments: GroupAttachment[];
  nextTask: string | null;
  /** Null (absent) counts as inside when the student has a group. */
  entered: boolean | null;
  inviteKind: InviteKind | null;
  invitedAt: string | null;
  atMainSince: string | null;
  chooseCap: number | null;
  chooseGroups: ChooseGroup[];
  submittedAt: string | null;
  submittedBy: GroupMember | null;
  submissionAssetId: string | null;
  submissionUrl: string | null;
  tasks: GroupTask[];
  declinedAt: string | null;
  groupChatBlocked: boolean;
}

/** The media room of a token. */
export interface RoomRef {
  kind: RoomKind;
  groupId: string | null;
}

export const MAIN_ROOM: RoomRef = Object.freeze({ kind: 'MAIN', groupId: null });

export function sameRoom(a: RoomRef, b: RoomRef): boolean {
  if (a.kind === 'MAIN' && b.kind === 'MAIN') return true;
  return a.kind === 'GROUP' && b.kind === 'GROUP' && a.groupId === b.groupId;
}

/** The room the server will give at the next join. */
export function targetRoomOf(my: MyGroupView | null): RoomRef {
  if (my && my.roomKind === 'GROUP' && my.roomGroupId) return { kind: 'GROUP', groupId: my.roomGroupId };
  return MAIN_ROOM;
}

export interface GroupCast {
  id: string;
  body: string;
  at: number;
}
