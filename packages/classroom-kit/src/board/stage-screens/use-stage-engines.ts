// The stage's engines: the visible one's state, the tool column's target
// for a file in a window, the ink carried when the visible board changes,
// and the page-flip keys on the visible board.

import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import type { BoardEngine } from '../engine/engine';
import type { EngineState } from '../engine/types';
import { carryInk } from './carry-ink';
import { FlipKeys } from './flip-keys';

const NONE = () => () => {};
const nothing = (): EngineState | null => null;

export function useEngineState(engine: BoardEngine | null): EngineState | null {
  return useSyncExternalStore(engine ? engine.subscribe : NONE, engine ? engine.getState : nothing, engine ? engine.getState : nothing);
}

/** A press inside a window makes it the column's target for its tab; one on the class board's canvas takes the column back. */
export function useWinActive(tabKey: string | null, inWindow: boolean): 'window' | 'board' {
  const [target, setTarget] = useState<{ key: string | null; on: 'window' | 'board' }>({ key: tabKey, on: 'window' });
  useEffect(() => {
    if (!inWindow) return;
    const down = (e: PointerEvent) => {
      const el = e.target instanceof Element ? e.target : null;
      if (el?.closest('[data-stage-win]')) setTarget({ key: tabKey, on: 'window' });
      else if (el instanceof HTMLCanvasElement || el?.closest('.board__touch')) setTarget({ key: tabKey, on: 'board' });
    };
    // Seen before other handlers.
    document.addEventListener('pointerdown', down, true);
    return () => document.removeEventListener('pointerdown', down, true);
  }, [tabKey, inWindow]);
  // A new tab starts again with the window.
  return target.key === tabKey ? target.on : 'window';
}

/** When the visible engine changes from A to B, B takes what the student picked on A (A remembered across moments without one). */
export function useCarryInk(visible: BoardEngine | null): void {
  const last = useRef<BoardEngine | null>(null);
  useEffect(() => {
    if (!visible) return;
    const a = last.current;
    last.current = visible;
    if (!a || a === visible) return;
    // A disposed engine still answers its last state.
    const s = a.getState();
    carryInk({ tool: s.tool, shape: s.shape, sides: s.sides, color: s.color, hlColor: s.hlColor, size: s.size, fontSize: s.fontSize, picked: a.inkPicked() }, {
      getState: () => visible.getState(),
      setColor: (c) => visible.setColor(c),
      setSize: (z) => visible.setSize(z),
      setHighlightColor: (c) => visible.setHighlightColor(c),
      setFontSize: (px) => (visible as unknown as { setFontSize?(px: number): void }).setFontSize?.(px),
      setSides: (n) => visible.setSides(n),
      setShape: (k) => visible.setShape(k),
      setTool: (t) => visible.setTool(t),
    });
  }, [visible]);
}

/** The flip keys on the visible engine while on. */
export function useFlipKeys(on: boolean, browse: (step: 1 | -1) => void): void {
  const browseRef = useRef(browse);
  browseRef.current = browse;
  useEffect(() => {
    if (!on) return;
    const keys = new FlipKeys();
    const key = (type: 'down' | 'up') => (e: KeyboardEvent) => {
      const r = keys.feed({ type, e });
      if (r.consume) e.preventDefault();
      if (r.step !== 0) browseRef.current(r.step);
    };
    const down = key('down');
    const up = key('up');
    const pointer = () => keys.feed({ type: 'pointerdown' });
    const blur = () => keys.feed({ type: 'blur' });
    addEventListener('keydown', down);
    addEventListener('keyup', up);
    addEventListener('pointerdown', pointer, true);
    addEventListener('blur', blur);
    return () => {
      removeEventListener('keydown', down);
      removeEventListener('keyup', up);
      removeEventListener('pointerdown', pointer, true);
      removeEventListener('blur', blur);
    };
  }, [on]);
}
