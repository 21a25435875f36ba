// The board engine: one open board's state, its pages loaded lazily, own
// ops sent optimistically and taken back when refused, ops of others
// applied, write permission per board kind, following the teacher's page,
// tools and notices, own strokes, others' live strokes and the eraser. Imported as '@moravine/classroom-kit/board/engine'.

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
