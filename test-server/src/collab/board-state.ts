// What the server holds for one board: its pages with their objects in wire
// form, the committed op log, and the board-level flags that HelloOk,
// Heartbeat and PermChanged report. Sequences are plain numbers here and
// become uint64 only on the wire.

import type {
  BoardObject,
  Op,
  PageBackground,
  PageLink,
  PageView,
  RejectReason,
  Showcase,
  StageSource,
} from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { SubjectFamily, type PlaybackState } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { PageObjects } from './page-objects';

export type BoardKind = 'CLASS' | 'WORKSPACE' | 'GROUP' | 'TAB' | 'SCREEN';

export interface ServerObject {
  /** The object as the page holds it; `uid` is left empty and filled in snapshots from `owner`. */
  obj: BoardObject;
  /** The account the object belongs to. */
  owner: string;
}

export interface ClearRecord {
  /** Server time of the clear, for the 10 s undo window. */
  at: number;
  removed: ServerObject[];
}

export interface ServerPage {
  id: string;
  /** Position in the strip; pages are ordered by (idx, id). */
  idx: number;
  title: string;
  background: PageBackground;
  backgroundAssetId: string;
  assigned: boolean;
  broadcastId: string;
  dueAtMs: number;
  /** Hand-in of the page's assignment on the server clock (0 = not handed in). */
  doneAtMs: number;
  doneLate: boolean;
  /** The teacher withdrew the page's assignment. */
  withdrawn: boolean;
  link: PageLink | null;
  shareId: string;
  /** Page of a material file (1..N); such a page cannot be deleted or re-backgrounded. */
  sourceIdx: number;
  deleted: boolean;
  objects: PageObjects;
  /** Ids of objects that existed and were deleted or cleared: OBJECT_DELETED rather than UNKNOWN_OBJECT. */
  gone: Set<string>;
  /** Seq of the last whole-page clear (0 = never). */
  clearedSeq: number;
  /** Clears by their seq, kept for Restore. */
  clears: Map<number, ClearRecord>;
  view: PageView | null;
  /** Obsolete text locks: object id -> uid. */
  locks: Map<string, string>;
}

export interface BoardPerm {
  writers: string[];
  writersAuto: boolean;
  version: number;
  stageUid: string;
  ownerUid: string;
  showcase: boolean;
  ownerLocked: boolean;
}

export interface BoardOptionsState {
  showAuthors: boolean;
  spotlightSound: boolean;
  readAloud: boolean;
  /** UNSPECIFIED = the class's subject. */
  mathFamily: SubjectFamily;
}

export interface PlaybackRecord {
  boardId: string;
  state: PlaybackState;
  positionMs: number;
  at: number;
  seq: number;
}

export interface CommittedOp {
  seq: number;
  op: Op;
  uid: string;
  late: boolean;
  serverTs: number;
}

export type OpOutcome =
  | { ok: true; seq: number; canonical: Op | null }
  | { ok: false; reason: RejectReason };

export interface BoardState {
  id: string;
  kind: BoardKind;
  sessionId: string;
  /** Sub-boards (material tabs, screen boards, workspaces shown on stage): the class board. */
  parentBoardId: string;
  /** Group boards only. */
  groupId: string;
  /** Workspace boards only: whose work it is. */
  ownerUid: string;
  /** Group boards: current members, and everyone who ever was one (may still flush). */
  members: Set<string>;
  pastMembers: Set<string>;
  pages: Map<string, ServerPage>;
  /** log[i] has seq i + 1. */
  log: CommittedOp[];
  /** Settled op ids: a repeated op id gets the same answer again. */
  outcomes: Map<string, OpOutcome>;
  perm: BoardPerm;
  closed: boolean;
  /** Teacher hid the board (SetBoardVisible false). */
  hidden: boolean;
  /** Device key → ops that device said it still holds for this board, at least 1. */
  unsent: Map<string, number>;
  /** A sub-board taken off the session: connections close with 4411. */
  removed: boolean;
  viewLocked: boolean;
  currentPageId: string;
  showcase: Showcase | null;
  stage: StageSource | null;
  options: BoardOptionsState;
  groupEnded: boolean;
  /** Server time the group went back to the main room (0 = not ended). */
  groupEndedAt: number;
  playbacks: Map<string, PlaybackRecord>;
  /** SCREEN boards hold up to 200 pages, others 50. */
  pageMax: number;
}

export function headSeq(b: BoardState): number {
  return b.log.length;
}

/** Live pages in strip order: idx, then id by code units. */
export function livePages(b: BoardState): ServerPage[] {
  return [...b.pages.values()]
    .filter((p) => !p.deleted)
    .sort((x, y) => x.idx - y.idx || (x.id < y.id ? -1 : x.id > y.id ? 1 : 0));
}

export function newPage(id: string, idx: number): ServerPage {
  return {
    id,
    idx,
    title: '',
    background: 0 as PageBackground,
    backgroundAssetId: '',
    assigned: false,
    broadcastId: '',
    dueAtMs: 0,
    doneAtMs: 0,
    doneLate: false,
    withdrawn: false,
    link: null,
    shareId: '',
    sourceIdx: 0,
    deleted: false,
    objects: new PageObjects(),
    gone: new Set(),
    clearedSeq: 0,
    clears: new Map(),
    view: null,
    locks: new Map(),
  };
}

export interface BoardSpec {
  id: string;
  kind: BoardKind;
  sessionId: string;
  /** Page ids in strip order. */
  pages: string[];
  currentPageId?: string;
  ownerUid?: string;
  groupId?: string;
  members?: string[];
  parentBoardId?: string;
  perm?: { writers?: string[]; writersAuto?: boolean };
  /** Work boards: ops other devices of the owner still hold (device key → ops). */
  unsentOn?: Record<string, number>;
}

/** A board with empty pages and nothing committed yet. */
export function newBoard(b: BoardSpec): BoardState {
  const pages = new Map(b.pages.map((id, i) => [id, newPage(id, i)] as const));
  return {
    id: b.id,
    kind: b.kind,
    sessionId: b.sessionId,
    parentBoardId: b.parentBoardId ?? '',
    groupId: b.groupId ?? '',
    ownerUid: b.ownerUid ?? '',
    members: new Set(b.members ?? []),
    pastMembers: new Set(b.members ?? []),
    pages,
    log: [],
    outcomes: new Map(),
    perm: {
      writers: [...(b.perm?.writers ?? [])],
      writersAuto: b.perm?.writersAuto ?? false,
      version: 1,
      stageUid: '',
      ownerUid: b.ownerUid ?? '',
      showcase: false,
      ownerLocked: false,
    },
    closed: false,
    hidden: false,
    unsent: new Map(Object.entries(b.unsentOn ?? {}).filter(([, n]) => n > 0)),
    removed: false,
    viewLocked: false,
    currentPageId: b.currentPageId ?? b.pages[0] ?? '',
    showcase: null,
    stage: null,
    options: { showAuthors: false, spotlightSound: true, readAloud: true, mathFamily: SubjectFamily.UNSPECIFIED },
    groupEnded: false,
    groupEndedAt: 0,
    playbacks: new Map(),
    pageMax: b.kind === 'SCREEN' ? 200 : 50,
  };
}
