// The board's class-level flags as board sync sees them: who may write,
// hidden or closed, the teacher's page, follow, options, the work shown,
// the stage, media playback, the group, and what happened to each page.
// Pure functions from frames and ops to state fields.

import type { Timestamp } from '@bufbuild/protobuf/wkt';
import {
  PlaybackState,
  SubjectFamily,
  type Op,
  type PageLink,
  type Showcase,
  type StageFrame,
  type StageSource,
} from '../../generated/moravine/collab/v1/op_pb';
import type { HelloOk, Permission, TabPlayback } from '../../generated/moravine/collab/v1/sync_pb';
import { backgroundFromProto, type Background } from '../model/background';
import { showcaseFromProto } from '../model/perm';
import { DEFAULT_BOARD_OPTIONS, NO_PERM, type BoardOptions, type Perm, type ShowcaseInfo } from '../model/types';
import { fromU64 } from '../model/units';

/** Wire stage frames are in ten-thousandths of the class board's frame. */
export const FRAME_UNIT = 10_000;
/** A family change this recent is not undone by an older heartbeat. */
export const FAMILY_HOLD_MS = 8_000;

export interface StageFrameInfo {
  x: number;
  y: number;
  w: number;
  h: number;
  max: boolean;
}

export interface StageInfo {
  /** "" = the class board itself. */
  boardId: string;
  shareId: string;
  shareUid: string;
  byUid: string;
  seq: number;
  frame: StageFrameInfo | null;
}

export interface PlaybackView {
  state: 'PLAYING' | 'PAUSED' | 'UNSPECIFIED';
  positionMs: number;
  /** Server time of the command, or null. */
  atMs: number | null;
  seq: number;
}

export interface PlaybackHealthInfo {
  boardId: string;
  ok: boolean;
  reason: string;
}

export interface PageLinkInfo {
  boardId: string;
  pageId: string;
  sourceIdx: number;
}

export interface SeenPage {
  idx: number;
  deleted: boolean;
  assigned: boolean;
  title: string;
  backgroundAssetId: string;
  background?: Background;
  broadcastId: string;
  dueAtMs?: number;
  /** null: the student withdrew "done"; absent: no SetWorkDone seen. */
  workDoneAtMs?: number | null;
  workDoneLate?: boolean;
  withdrawn?: boolean;
  sourceIdx: number;
  link?: PageLinkInfo;
  shareId: string;
}

/** The flag fields of the sync state. */
export interface BoardFlags {
  perm: Perm;
  canWrite: boolean;
  isTeacher: boolean;
  currentPageId: string;
  boardClosed: boolean;
  hidden: boolean;
  viewLocked: boolean;
  options: BoardOptions;
  showcase: ShowcaseInfo | null;
  stage: StageInfo | null;
  stageLive?: boolean;
  tabsSeq: number;
  groupId: string;
  groupEnded: boolean;
  playbacks: Readonly<Record<string, PlaybackView>>;
  serverOffsetMs?: number;
  playbackHealth: Readonly<Record<string, PlaybackHealthInfo>>;
}

/** The board as read over GraphQL when the screen opened. */
export interface InitialBoard {
  perm?: Perm;
  currentPageId?: string;
  closed?: boolean;
  isTeacher?: boolean;
  headSeq?: number;
  hidden?: boolean;
  viewLocked?: boolean;
  options?: Partial<BoardOptions>;
  showcase?: ShowcaseInfo | null;
  stage?: StageInfo | null;
}

export function initialFlags(i: InitialBoard = {}): BoardFlags {
  return {
    perm: i.perm ?? NO_PERM,
    canWrite: false,
    isTeacher: i.isTeacher ?? false,
    currentPageId: i.currentPageId ?? '',
    boardClosed: i.closed ?? false,
    hidden: i.hidden ?? false,
    viewLocked: i.viewLocked ?? false,
    options: { ...DEFAULT_BOARD_OPTIONS, ...i.options },
    showcase: i.showcase ?? null,
    stage: i.stage ?? null,
    tabsSeq: 0,
    groupId: '',
    groupEnded: false,
    playbacks: {},
    playbackHealth: {},
  };
}

// ---- conversions ----

export function tsMs(t: Timestamp | undefined): number | null {
  if (!t) return null;
  return Number(t.seconds) * 1000 + Math.floor(t.nanos / 1_000_000);
}

/** Wire subject family; 0 or an unknown value means the class's own subject (null). */
export function familyOf(v: number): SubjectFamily | null {
  return v >= SubjectFamily.MATH && v <= SubjectFamily.OTHER ? (v as SubjectFamily) : null;
}

export function permOf(p: Permission | undefined, prev: Perm): Perm {
  if (!p) return prev;
  const next: Perm = { writers: [...p.writers], auto: p.writersAuto, stage: p.stageUid, version: fromU64(p.version) };
  if (p.ownerUid) {
    next.ownerUid = p.ownerUid;
    next.showcase = p.showcase;
    next.ownerLocked = p.ownerLocked;
  }
  return next;
}

/** The shown work; `by` names who showed it when the frame does not. */
export function showcaseOf(s: Showcase | undefined, by = ''): ShowcaseInfo | null {
  const info = showcaseFromProto(s);
  return info && !info.byUid ? { ...info, byUid: by } : info;
}

export function frameOfPb(f: StageFrame | undefined): StageFrameInfo | null {
  if (!f) return null;
  if (f.maximized) return { x: 0, y: 0, w: 1, h: 1, max: true };
  return { x: f.x / FRAME_UNIT, y: f.y / FRAME_UNIT, w: f.w / FRAME_UNIT, h: f.h / FRAME_UNIT, max: false };
}

export function stageOf(s: StageSource | undefined): StageInfo | null {
  if (!s) return null;
  return {
    boardId: s.boardId,
    shareId: s.shareId,
    shareUid: s.shareUid,
    byUid: s.byUid,
    seq: fromU64(s.seq),
    frame: frameOfPb(s.frame),
  };
}

export function linkOf(l: PageLink | undefined): PageLinkInfo | undefined {
  if (!l || l.pageId === '') return undefined;
  return { boardId: l.boardId, pageId: l.pageId, sourceIdx: l.sourceIdx };
}

export function mergeLink(cur: PageLinkInfo | undefined, next: PageLinkInfo | undefined): PageLinkInfo | undefined {
  if (!next) return cur;
  if (!cur || cur.pageId !== next.pageId || cur.boardId !== next.boardId) return next;
  return { ...cur, ...next, sourceIdx: next.sourceIdx || cur.sourceIdx };
}

function playbackState(s: PlaybackState): PlaybackView['state'] {
  return s === PlaybackState.PLAYING ? 'PLAYING' : s === PlaybackState.PAUSED ? 'PAUSED' : 'UNSPECIFIED';
}

// ---- HelloOk ----

function tabPlaybacks(
  cur: Readonly<Record<string, PlaybackView>>,
  tabs: TabPlayback[],
): Readonly<Record<string, PlaybackView>> {
  let out: Record<string, PlaybackView> | null = null;
  for (const t of tabs) {
    const seq = fromU64(t.seq);
    if (!t.boardId || seq <= (cur[t.boardId]?.seq ?? 0)) continue; // ops may have come first
    out ??= { ...cur };
    out[t.boardId] = { state: playbackState(t.state), positionMs: fromU64(t.positionMs), atMs: tsMs(t.at), seq };
  }
  return out ?? cur;
}

export function flagsFromHelloOk(f: BoardFlags, h: HelloOk, now: number): Partial<BoardFlags> {
  const serverNow = tsMs(h.serverNow);
  return {
    perm: permOf(h.perm, f.perm),
    canWrite: h.canWrite,
    isTeacher: h.isTeacher,
    currentPageId: h.currentPageId,
    boardClosed: h.closed,
    hidden: h.hidden,
    viewLocked: h.viewLocked,
    showcase: showcaseOf(h.showcase),
    stage: stageOf(h.stage),
    stageLive: true,
    groupId: h.groupId,
    groupEnded: h.groupEnded,
    playbacks: tabPlaybacks(f.playbacks, h.playbacks),
    ...(serverNow !== null ? { serverOffsetMs: serverNow - now } : {}),
  };
}

// ---- ops ----

export interface OpFlagsResult {
  patch: Partial<BoardFlags>;
  /** A SetBoardOptions carried the math family: note the time of the change. */
  familyChanged: boolean;
}

/** Board-level flags an applied op changes. `author` is the op's sender; `now` the local wall clock. */
export function flagsFromOp(f: BoardFlags, op: Op, seq: number, author: string, now: number): OpFlagsResult {
  const k = op.kind;
  const patch: Partial<BoardFlags> = {};
  let familyChanged = false;
  switch (k.case) {
    case 'setBoardVisible':
      patch.hidden = !k.value.visible;
      break;
    case 'setViewLock':
      patch.viewLocked = k.value.locked;
      break;
    case 'setCurrentPage':
      if (k.value.pageId) patch.currentPageId = k.value.pageId;
      break;
    case 'setBoardOptions': {
      const v = k.value;
      const options = { ...f.options };
      if (v.showAuthors !== undefined) options.showAuthors = v.showAuthors;
      if (v.spotlightSound !== undefined) options.spotlightSound = v.spotlightSound;
      if (v.readAloud !== undefined) options.readAloud = v.readAloud;
      if (v.mathFamily !== undefined) {
        options.mathFamily = familyOf(v.mathFamily);
        familyChanged = true;
      }
      patch.options = options;
      break;
    }
    case 'setShowcase': {
      const v = k.value;
      patch.showcase = v.workspaceId
        ? { workspaceId: v.workspaceId, pageId: v.pageId, ownerUid: v.ownerUid, showName: v.showName, ownerLocked: v.ownerLocked, byUid: author }
        : null;
      break;
    }
    case 'setStageSource': {
      const v = k.value;
      const share = v.source.case === 'shareId' ? v.source.value : '';
      patch.stage = share
        ? { boardId: v.screenBoardId, shareId: share, shareUid: v.shareUid, byUid: author, seq, frame: null }
        : {
            boardId: v.source.case === 'boardId' ? v.source.value : '',
            shareId: '',
            shareUid: '',
            byUid: author,
            seq,
            frame: null,
          };
      patch.stageLive = true;
      break;
    }
    case 'setStageFrame':
      if (f.stage) patch.stage = { ...f.stage, frame: frameOfPb(k.value.frame) };
      break;
    case 'tabsChanged':
      patch.tabsSeq = seq;
      break;
    case 'setPlayback': {
      const v = k.value;
      if (v.boardId && seq > (f.playbacks[v.boardId]?.seq ?? 0)) {
        patch.playbacks = {
          ...f.playbacks,
          [v.boardId]: {
            state: playbackState(v.state),
            positionMs: fromU64(v.positionMs),
            atMs: tsMs(v.at) ?? now + (f.serverOffsetMs ?? 0),
            seq,
          },
        };
      }
      break;
    }
    default:
      break;
  }
  return { patch, familyChanged };
}

function emptySeen(): SeenPage {
  return { idx: 0, deleted: false, assigned: false, title: '', backgroundAssetId: '', broadcastId: '', sourceIdx: 0, shareId: '' };
}

/** What an applied op tells about its page; changes `seen` in place. */
export function notePage(seen: Map<string, SeenPage>, op: Op): void {
  const k = op.kind;
  switch (k.case) {
    case 'addPage': {
      const v = k.value;
      const prev = seen.get(v.pageId) ?? emptySeen();
      const next: SeenPage = {
        ...prev,
        idx: v.idx,
        deleted: false,
        assigned: v.assigned || prev.assigned,
        title: v.title || prev.title,
        backgroundAssetId: v.backgroundAssetId || prev.backgroundAssetId,
        broadcastId: v.broadcastId || prev.broadcastId,
        shareId: v.shareId || prev.shareId,
        sourceIdx: v.sourceIdx || prev.sourceIdx,
      };
      if (v.background !== 0) next.background = backgroundFromProto(v.background);
      if (v.broadcastId) {
        const due = fromU64(v.dueAtMs);
        if (due) next.dueAtMs = due;
        else delete next.dueAtMs;
      }
      const link = mergeLink(prev.link, linkOf(v.link));
      if (link) next.link = link;
      seen.set(v.pageId, next);
      break;
    }
    case 'deletePage': {
      const prev = seen.get(k.value.pageId) ?? emptySeen();
      seen.set(k.value.pageId, { ...prev, deleted: true });
      break;
    }
    case 'setAssignmentState': {
      if (!op.pageId) break;
      const v = k.value;
      const prev = seen.get(op.pageId) ?? emptySeen();
      if (prev.broadcastId && prev.broadcastId !== v.broadcastId) break;
      const next: SeenPage = { ...prev, broadcastId: v.broadcastId, withdrawn: v.withdrawn, workDoneLate: v.doneLate };
      const due = fromU64(v.dueAtMs);
      if (due) next.dueAtMs = due;
      else delete next.dueAtMs;
      const done = fromU64(v.doneAtMs);
      next.workDoneAtMs = done || null;
      seen.set(op.pageId, next);
      break;
    }
    case 'setWorkDone': {
      if (!op.pageId) break;
      const v = k.value;
      const prev = seen.get(op.pageId) ?? emptySeen();
      if (prev.broadcastId && prev.broadcastId !== v.broadcastId) break;
      // A hand-in names no assignment for the page: only SetAssignmentState and AddPage do.
      seen.set(op.pageId, {
        ...prev,
        workDoneAtMs: v.done ? fromU64(v.atMs) : null,
        workDoneLate: v.done && v.late,
      });
      break;
    }
    case 'setPageBackground': {
      if (!op.pageId) break;
      const prev = seen.get(op.pageId) ?? emptySeen();
      seen.set(op.pageId, { ...prev, background: backgroundFromProto(k.value.background) });
      break;
    }
    default:
      break;
  }
}

/** The heartbeat's family, unless a change is too recent to be overruled. */
export function familyFromHeartbeat(
  f: BoardFlags,
  wire: number,
  monoNow: number,
  changedAt: number,
): Partial<BoardFlags> | null {
  if (monoNow - changedAt < FAMILY_HOLD_MS) return null;
  const family = familyOf(wire);
  if ((f.options.mathFamily ?? null) === family) return null;
  return { options: { ...f.options, mathFamily: family } };
}

export function samePlaybackHealth(a: PlaybackHealthInfo | undefined, b: PlaybackHealthInfo): boolean {
  return !!a && a.boardId === b.boardId && a.ok === b.ok && a.reason === b.reason;
}
