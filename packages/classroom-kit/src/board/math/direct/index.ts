// Direct editing of a formula on the board, mounted by the editor frame.

export { MathDirect, MODULE_SOURCE, type DirectTimers, type MathDirectProps } from './MathDirect';
export { DirectSession, initialSource, LEAVE_NOWHERE_MS, PULSE_MS, type DirectEngine, type DirectSource, type FinishResult } from './direct-session';
export { fieldWidth, HIT_PX, replaceToken, sourceTokens, tokenAt, tokenBoxes, type DirectGeo, type SourceToken, type TokenBox } from './tokens';
export { DirectLayer, DIRECT_PAD } from './DirectLayer';
