// The UI level in force: a new level waits while the pen is down, commits
// a text being typed, then applies; the pen then fits the level.

import { useEffect, useRef, useState } from 'react';
import type { EngineState } from '../engine/types';
import type { Ink, SizeName, Tool } from '../model/vocab';
import { fitLevel, type UiLevel } from './levels';

/** How often a waiting level change looks again for the pen to be up. */
export const LEVEL_RETRY_MS = 100;

export interface LevelEngine {
  drawing(): boolean;
  subscribe(cb: () => void): () => void;
  subscribeDraw?(cb: () => void): () => void;
  pickTool(tool: Tool): boolean;
  setColor(ink: string): boolean;
  setSize(size: string): boolean;
  finishText?(): void;
}

/** Puts the pen back inside the level when it strayed. */
export function enforceLevel(engine: LevelEngine, level: UiLevel, s: { tool: Tool; color: Ink; size: SizeName }): void {
  const fit = fitLevel(level, s);
  if (fit.tool !== s.tool) engine.pickTool(fit.tool);
  if (fit.color !== s.color) engine.setColor(fit.color);
  if (fit.size !== s.size) engine.setSize(fit.size);
}

export function useAppliedLevel(engine: LevelEngine | null, state: Pick<EngineState, 'tool' | 'color' | 'size' | 'textEdit'> | null, wanted: UiLevel): UiLevel {
  const [level, setLevel] = useState(wanted);
  const latest = useRef(wanted);
  latest.current = wanted;

  useEffect(() => {
    if (wanted === level) return;
    if (!engine) {
      setLevel(wanted);
      return;
    }
    const apply = () => {
      if (engine.drawing()) return false;
      if (state?.textEdit != null) engine.finishText?.();
      setLevel(latest.current);
      return true;
    };
    if (apply()) return;
    // Between strokes only: try again when the engine changes or draws, and
    // on a short beat, since the end of a gesture itself announces nothing.
    let done = false;
    const retry = () => {
      if (!done && apply()) stop();
    };
    const offState = engine.subscribe(retry);
    const offDraw = engine.subscribeDraw?.(retry);
    const beat = setInterval(retry, LEVEL_RETRY_MS);
    function stop() {
      done = true;
      offState();
      offDraw?.();
      clearInterval(beat);
    }
    return stop;
  }, [engine, wanted, level, state?.textEdit]);

  const tool = state?.tool;
  const color = state?.color;
  const size = state?.size;
  useEffect(() => {
    if (engine && tool && color && size) enforceLevel(engine, level, { tool, color, size });
  }, [engine, level, tool, color, size]);

  return level;
}
