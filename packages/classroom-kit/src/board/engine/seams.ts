// Where the engine hands over to the parts built around it: live strokes,
// the class view, text and formula editing, undo and clears, page images,
// and what reject reasons and permission changes say. Each has a default
// that does nothing, so the engine runs whole without them.

import type { RejectReason, Op } from '../../generated/moravine/collab/v1/op_pb';
import type {
  Laser,
  Pointer,
  Spotlight,
  StrokeProgress,
  TextDraft,
  ViewProgress,
} from '../../generated/moravine/collab/v1/sync_pb';
import type { BObject, PageChange, PageState, Perm } from '../model/types';
import type { OpDelivery } from '../sync/board-sync';
import type { UndoEntry } from '../undo/undo';

/** A stroke, a transform drag or a marquee in progress. */
export interface DrawingHandle {
  pageId: string;
  kind: 'stroke' | 'drag' | 'marquee';
  /** Ends it: committed (sent) or dropped. */
  end(commit: boolean): void;
}

export type { UndoEntry } from '../undo/undo';

export interface EngineSeams {
  /** A reject's state change and notice, after the change was taken back. */
  rejected(reason: RejectReason, op: Op | null, n: number): void;
  /** A permission change the server announced; canWrite is this viewer's. */
  permChanged(perm: Perm, canWrite: boolean, actor: string): void;
  /** A clear or restore on a loaded page, after applying. */
  cleared(pageId: string, change: PageChange, d: OpDelivery): void;
  restore(pageId: string, clearSeq: number, d: OpDelivery): void;
  /** An op of another user drained late from an offline queue. */
  late(d: OpDelivery): void;
  /** Live frames and drafts of others. */
  liveStroke(f: StrokeProgress): void;
  strokeCancelled(id: string): void;
  viewFrame(f: ViewProgress): void;
  laser(f: Laser): void;
  spotlight(f: Spotlight): void;
  pointer(f: Pointer): void;
  textDraft(f: TextDraft): void;
  settleDrafts(objectId: string): void;
  rtt(ms: number): void;
  /** A page was opened or loaded with its stored view. */
  pageView(pageId: string, page: PageState): void;
  /** A SetView was applied to a loaded page (the own echo too). */
  viewCommitted(pageId: string, page: PageState, d: OpDelivery): void;
  /** The text or formula edit is finished (the page is left or deleted). */
  closeEdits(): void;
  /** Drags and the marquee are cancelled. */
  cancelDrags(): void;
  /** Write access goes: an open formula is kept unsaved; true when one was. */
  keepMath(): boolean;
  /** Write access came back. */
  writeBack(): void;
  /** Live strokes of a page (all pages: null) are dropped. */
  dropLive(pageId: string | null): void;
  /** Images the page needs before it shows; resolves when they are there. */
  images(pageId: string, page: PageState): Promise<unknown>;
  thumbnail(pageId: string): void;
  /** A student's undo stack keeps only this page's entries. */
  keepUndoOf(pageId: string): void;
  /** An own object was added: its undo entry. */
  undoAdd(pageId: string, obj: BObject): void;
  /** Undo entries of strokes cut into pieces and of the eraser. */
  undoPush(entry: UndoEntry): void;
  /** Someone writes on a group board. */
  inkWriter(uid: string): void;
  /** A pen setting changed while objects are selected or a text is edited. */
  restyle(patch: { color?: string; size?: string; dashed?: boolean }): void;
  /** The own laser trail goes (the tool was left or the laser is no longer allowed). */
  dropOwnLaser(): void;
  /** A student took the select tool: the owners of the page's objects are looked up. */
  resolveOwners(pageId: string): void;
}

const nothing = () => {};

export function defaultSeams(): EngineSeams {
  return {
    rejected: nothing,
    permChanged: nothing,
    cleared: nothing,
    restore: nothing,
    late: nothing,
    liveStroke: nothing,
    strokeCancelled: nothing,
    viewFrame: nothing,
    laser: nothing,
    spotlight: nothing,
    pointer: nothing,
    textDraft: nothing,
    settleDrafts: nothing,
    rtt: nothing,
    pageView: nothing,
    viewCommitted: nothing,
    closeEdits: nothing,
    cancelDrags: nothing,
    keepMath: () => false,
    writeBack: nothing,
    dropLive: nothing,
    images: () => Promise.resolve(),
    thumbnail: nothing,
    keepUndoOf: nothing,
    undoAdd: nothing,
    undoPush: nothing,
    inkWriter: nothing,
    restyle: nothing,
    dropOwnLaser: nothing,
    resolveOwners: nothing,
  };
}
