// Board input: pointer, pen, touch, wheel and keys turned into engine
// calls. The board canvas attaches it to its touch layer; the board screens
// call `boardHotkey` from their key listener.
// Imported as '@moravine/classroom-kit/board/input'.

export * from './input/constants';
export { attachBoardInput, defaultInputEnv, type InputCallbacks, type InputEnv } from './input/attach';
export { boardHotkey, type HotkeyOptions } from './input/hotkeys';
export { isMathInsertKey, mathInsertLabel, mathInsertLabelFor, type KeyLike } from './input/math-key';
export { GridProbe } from './input/grid-probe';
export { eventTime } from './input/event-time';
export { wheelAct, type WheelAct } from './input/wheel';
export { BoardRect } from './input/board-rect';
export * from './input/engine-port';
export type { InputTarget, PointerLike } from './input/events';
