// Op builders. Each sets only page_id and the kind; board sync fills op_id,
// client_seq, base_seq, sent_ms and stage_base_seq when it sends.

import { create } from '@bufbuild/protobuf';
import {
  AddObjectSchema,
  AddPageSchema,
  ClearPageSchema,
  ClearScope,
  DeletePageSchema,
  DeleteSchema,
  OpSchema,
  PageBackground,
  PageLinkSchema,
  PageViewSchema,
  PlaybackState,
  ReorderSchema,
  RestoreSchema,
  SetBoardOptionsSchema,
  SetBoardVisibleSchema,
  SetCurrentPageSchema,
  SetPageBackgroundSchema,
  SetPermissionSchema,
  SetPlaybackSchema,
  SetPropsSchema,
  SetShowcaseSchema,
  SetStageFrameSchema,
  SetStageSourceSchema,
  SetViewLockSchema,
  SetViewSchema,
  StageFrameSchema,
  TextLockSchema,
  TransformObjectsSchema,
  type Op,
} from '../../generated/moravine/collab/v1/op_pb';
import type { IntXf } from '../transform';
import { backgroundToProto, type Background } from './background';
import { textWire, toProtoObject, toProtoProps } from './convert';
import type { BObject, BoardOptions, BProps, PageView, ShowcaseCmd } from './types';
import { clampRound, s32, u32, u64 } from './units';

type Kind = Op['kind'];

function op(pageId: string, kind: Kind): Op {
  return create(OpSchema, { pageId, kind });
}

/** One student ticked or unticked, applied by the server to its current set. */
export interface PermDelta {
  add?: readonly string[];
  remove?: readonly string[];
}

export type StageSourceRef = { boardId: string } | { shareId: string };

/** Parts per ten thousand of a fraction clamped to 0…1. */
function frac(v: number): number {
  return clampRound((Number.isNaN(v) ? 0 : Math.min(1, Math.max(0, v))) * 10000, 0, 10000);
}

export const ops = {
  /** owner: the student on whose behalf a teacher writes; else the sender owns it. */
  addObject(pageId: string, object: BObject, owner?: string): Op {
    const o = toProtoObject(object);
    if (owner) o.uid = owner;
    return op(pageId, { case: 'addObject', value: create(AddObjectSchema, { object: o }) });
  },

  /** props: the complete new state of the object. */
  setProps(pageId: string, id: string, props: BProps): Op {
    return op(pageId, { case: 'setProps', value: create(SetPropsSchema, { id, props: toProtoProps(textWire(props)) }) });
  },

  delete(pageId: string, id: string): Op {
    return op(pageId, { case: 'delete', value: create(DeleteSchema, { id }) });
  },

  reorder(pageId: string, id: string, zKey: string): Op {
    return op(pageId, { case: 'reorder', value: create(ReorderSchema, { id, zKey }) });
  },

  /** The whole page (scope UNSPECIFIED). */
  clearPage(pageId: string): Op {
    return op(pageId, { case: 'clearPage', value: create(ClearPageSchema, { pageId }) });
  },

  /** objectIds: the sender's guess; the server fills in the objects really removed. */
  clearScoped(pageId: string, scope: ClearScope, authors: readonly string[], objectIds: readonly string[]): Op {
    return op(pageId, {
      case: 'clearPage',
      value: create(ClearPageSchema, { pageId, scope, authors: [...authors], objectIds: [...objectIds] }),
    });
  },

  restore(pageId: string, clearSeq: number): Op {
    return op(pageId, { case: 'restore', value: create(RestoreSchema, { clearSeq: u64(clearSeq) }) });
  },

  setPageBackground(pageId: string, background: Background): Op {
    return op(pageId, {
      case: 'setPageBackground',
      value: create(SetPageBackgroundSchema, { background: backgroundToProto(background) }),
    });
  },

  /** pageId: the new page. */
  addPage(pageId: string, idx: number, background?: Background): Op {
    return op(pageId, {
      case: 'addPage',
      value: create(AddPageSchema, {
        pageId,
        idx: u32(idx),
        background: background ? backgroundToProto(background) : PageBackground.UNSPECIFIED,
      }),
    });
  },

  /** A page that shows a slide page of a material tab. */
  addLinkedPage(pageId: string, idx: number, link: { boardId: string; pageId: string }, background?: Background): Op {
    return op(pageId, {
      case: 'addPage',
      value: create(AddPageSchema, {
        pageId,
        idx: u32(idx),
        background: background ? backgroundToProto(background) : PageBackground.UNSPECIFIED,
        link: create(PageLinkSchema, { boardId: link.boardId, pageId: link.pageId }),
      }),
    });
  },

  deletePage(pageId: string): Op {
    return op(pageId, { case: 'deletePage', value: create(DeletePageSchema, { pageId }) });
  },

  setCurrentPage(pageId: string): Op {
    return op('', { case: 'setCurrentPage', value: create(SetCurrentPageSchema, { pageId }) });
  },

  /** writers: the complete new set, still sent for older servers beside the delta. */
  setPermission(writers: readonly string[], auto: boolean, delta?: PermDelta): Op {
    return op('', {
      case: 'setPermission',
      value: create(SetPermissionSchema, {
        writers: [...writers],
        writersAuto: auto,
        add: [...(delta?.add ?? [])],
        remove: [...(delta?.remove ?? [])],
      }),
    });
  },

  /** Only the given fields are sent; a mathFamily of null goes back to the class's subject (0). */
  setBoardOptions(options: Partial<BoardOptions>): Op {
    const v = create(SetBoardOptionsSchema);
    if (options.showAuthors !== undefined) v.showAuthors = options.showAuthors;
    if (options.spotlightSound !== undefined) v.spotlightSound = options.spotlightSound;
    if (options.readAloud !== undefined) v.readAloud = options.readAloud;
    if (options.mathFamily !== undefined) v.mathFamily = options.mathFamily ?? 0;
    return op('', { case: 'setBoardOptions', value: v });
  },

  textLock(pageId: string, id: string, lock: boolean): Op {
    return op(pageId, { case: 'textLock', value: create(TextLockSchema, { id, lock }) });
  },

  setBoardVisible(visible: boolean): Op {
    return op('', { case: 'setBoardVisible', value: create(SetBoardVisibleSchema, { visible }) });
  },

  transformObjects(pageId: string, ids: readonly string[], t: IntXf): Op {
    return op(pageId, {
      case: 'transformObjects',
      value: create(TransformObjectsSchema, {
        ids: [...ids],
        a: t.a,
        b: t.b,
        c: t.c,
        d: t.d,
        e: t.e,
        f: t.f,
        rotation: t.rot,
        scale: t.scale,
      }),
    });
  },

  /** view in wire units; sentMs: the sender's clock. */
  setView(pageId: string, view: PageView, sentMs: number): Op {
    return op(pageId, {
      case: 'setView',
      value: create(SetViewSchema, {
        view: create(PageViewSchema, { x: s32(view.x), y: s32(view.y), zoom: u32(view.zoom) }),
        sentMs: u64(sentMs),
      }),
    });
  },

  setViewLock(locked: boolean): Op {
    return op('', { case: 'setViewLock', value: create(SetViewLockSchema, { locked }) });
  },

  setStageSource(source: StageSourceRef): Op {
    const v =
      'boardId' in source
        ? create(SetStageSourceSchema, { source: { case: 'boardId', value: source.boardId } })
        : create(SetStageSourceSchema, { source: { case: 'shareId', value: source.shareId } });
    return op('', { case: 'setStageSource', value: v });
  },

  setPlayback(boardId: string, playing: boolean, positionMs: number): Op {
    return op('', {
      case: 'setPlayback',
      value: create(SetPlaybackSchema, {
        boardId,
        state: playing ? PlaybackState.PLAYING : PlaybackState.PAUSED,
        positionMs: u64(positionMs),
      }),
    });
  },

  /**
   * Fractions of the shared board's frame. Width and height are cut so the
   * frame never passes the right or bottom edge, which the server refuses.
   */
  setStageFrame(x: number, y: number, w: number, h: number, maximized: boolean): Op {
    const fx = frac(x);
    const fy = frac(y);
    const frame = create(StageFrameSchema, {
      x: fx,
      y: fy,
      w: Math.min(frac(w), 10000 - fx),
      h: Math.min(frac(h), 10000 - fy),
      maximized,
    });
    return op('', { case: 'setStageFrame', value: create(SetStageFrameSchema, { frame }) });
  },

  /** null stops showing. */
  setShowcase(cmd: ShowcaseCmd | null): Op {
    const v = cmd
      ? create(SetShowcaseSchema, {
          workspaceId: cmd.workspaceId,
          pageId: cmd.pageId ?? '',
          showName: cmd.showName,
          ownerLocked: cmd.ownerLocked,
        })
      : create(SetShowcaseSchema);
    return op('', { case: 'setShowcase', value: v });
  },
};
