// The kit's bridge to the board core: the runtime over the module, one
// BoardCore per consumer of an open board, the ink conditioner, the op table.

export { ABI_VERSION, HANDLES, OP, VIEW_ROLES } from './records';
export type { CondUpdate, CoreFrame, CoreStyle, CoreView, GestureResult, GhostDelta, Obb, OpName, ViewRole, WireView, XfHandle } from './records';
export { CoreRuntime, decode } from './runtime';
export type { BufferStats, InkShape, Outline, RuntimeOptions, ShapeRequest } from './runtime';
export { BoardCore, InkConditioner, liveBoardCores } from './board-core';
export type { CondEnd, CorePerm, CoreStats, OwnBegun, OwnEnded, TickReply, ViewInput, ViewTick, XfBegin, XfHitArgs, XfUpdate } from './board-core';
