// The board engine: one open board's state, its pages loaded lazily, own
// ops sent optimistically and taken back when refused, ops of others
// applied, write permission per board kind, following the teacher's page,
// tools and notices, own strokes, others' live strokes and the eraser,
// undo and page commands, clears, refusals and permission notices, page
// images and thumbnails. Imported as '@moravine/classroom-kit/board/engine'.

export * from './engine/types';
export * from './engine/init';
export * from './engine/notices';
export { BoardEngine } from './engine/engine';
export { BoardCommandError, reasonName, type OwnTransform } from './engine/outbox';
export type { DrawingHandle, EngineSeams, UndoEntry } from './engine/seams';
export { COALESCE_MS, FRAME_GAP_MS, PINCH_WINDOW_MS, type InkInfo, type LiveStroke } from './engine/own-stroke';
export { LIVE_STALE_MS, type Cursor } from './engine/live-strokes';
export { ERASER_PX, ERASE_FLUSH_MS, type EraseResult } from './engine/eraser';
export { NO_PEN, type PenFront } from './engine/pen-front';
export { CatchUpIncomplete } from './engine/loader';
export { bgKeyOf, byStrip, type PageSlot } from './engine/pages';
export { canLaserOf, initialCanWrite, leadsOf, mayTouch, syncCanWrite } from './engine/permissions';
export { followStep, type FollowCtx, type FollowStep } from './engine/follow';
export { initialTools, type InkPicked, type ToolFields } from './engine/tools';
export { addedLayer, coveredBy } from './engine/draw';
export { permAfter } from './engine/board-level';
export { PAGE_MAX, PAGE_MAX_SHARED, pageLimit } from './engine/page-commands';
export { CLEAR_KEEP_MS } from './engine/clears';
export { CLEAR_ACK_MS, CLEAR_UNDO_MS, PERM_ACK_MS, PERM_EDITOR_MS, strokeCount, type ClearTarget, type ClearUndoInfo, type PermEditor } from './engine/teacher';
export { PAGE_CLEARS_KEPT, PAGE_LOST_OFFLINE_MS, PERM_ACTOR_MS, REVOKE_TOLD_MS, REVOKE_WINDOW_MS, pageLostKey, strokeKey } from './engine/refusals';
export { IMAGE_RETRIES, IMAGE_RETRY_MS, MISSING_IMAGE_LABEL, isMissingTile, type MissingTile } from './engine/images';
export {
  THUMB_DEBOUNCE_MS,
  THUMB_H,
  THUMB_MAX_WAIT_MS,
  THUMB_PRIME_AROUND,
  THUMB_PRIME_PARALLEL,
  THUMB_TALL_H,
  THUMB_W,
  nearestFirst,
  thumbSize,
  type ThumbJob,
  type ThumbPainter,
} from './engine/thumbs';
export { canvasThumbPainter } from './engine/thumb-painter';
export { imageKeysOf } from './engine/parts';
export { viewRoleOf } from './engine/class-view';
