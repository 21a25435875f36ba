// A board screen for jsdom tests of the formula layers: the element sizes a
// 1000 × 562 board would have, no 2D contexts, and the canvas over an engine.
import { afterAll, beforeAll, beforeEach, vi } from 'vitest';
import { useSyncExternalStore } from 'react';
import { BoardCanvas } from '../../canvas/BoardCanvas';
import type { BoardEngine } from '../../engine/engine';
import type { EngineState } from '../../engine/types';

/** Gives every element the board's size and canvases no context, for the file's tests. */
export function useBoardRoomSize(): void {
  const size = { clientWidth: 1000, clientHeight: 562 };
  const saved = Object.keys(size).map((k) => [k, Object.getOwnPropertyDescriptor(HTMLElement.prototype, k)] as const);
  beforeAll(() => {
    for (const [k, v] of Object.entries(size)) Object.defineProperty(HTMLElement.prototype, k, { configurable: true, get: () => v });
  });
  afterAll(() => {
    for (const [k, d] of saved) if (d) Object.defineProperty(HTMLElement.prototype, k, d);
  });
  beforeEach(() => {
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
  });
}

/** The student's board canvas following the engine's state (some of it overridden). */
export function Room({ engine, over }: { engine: BoardEngine; over?: Partial<EngineState> }) {
  const state = useSyncExternalStore(engine.subscribe, engine.getState);
  return <BoardCanvas engine={engine} state={over ? { ...state, ...over } : state} student />;
}
