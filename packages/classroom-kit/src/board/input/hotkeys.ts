// The board's keyboard shortcuts, tried in a fixed order; the first rule
// that applies decides. The screens call this from a document-level key
// listener and prevent the key's default when it answers true.

import type { Tool } from '../model/vocab';
import { ARROW_PAN, ARROW_PAN_SHIFT, NUDGE_UNITS, NUDGE_UNITS_SHIFT } from './constants';
import { isZoomed, type InputEngine } from './engine-port';
import { isMathInsertKey, type KeyLike } from './math-key';
import { isTextField } from './text-field';

export interface HotkeyOptions {
  /** False on a screen without the laser: L does not pick it. */
  laser?: boolean;
  /** False where left and right arrows must not turn this board's pages. */
  pages?: boolean;
}

const ARROWS: Readonly<Record<string, readonly [number, number]>> = {
  ArrowLeft: [-1, 0],
  ArrowRight: [1, 0],
  ArrowUp: [0, -1],
  ArrowDown: [0, 1],
};

const TOOL_KEYS: Readonly<Record<string, Tool>> = {
  p: 'pen',
  h: 'highlight',
  e: 'eraser',
  t: 'text',
  f: 'math',
  v: 'select',
  m: 'hand',
  l: 'laser',
};

/** Calls an optional engine command; false when the engine has none. */
function run(fn: (() => unknown) | undefined): boolean {
  if (!fn) return false;
  fn();
  return true;
}

export function boardHotkey(e: KeyLike, engine: InputEngine, o: HotkeyOptions = {}, ua?: string): boolean {
  // A key something else already handled, or typed into a field, is not the board's.
  if (e.defaultPrevented || isTextField(e.target)) return false;
  const s = engine.getState();
  if (s.textEdit !== null || s.mathEdit !== null) return false;
  if (s.canWrite && isMathInsertKey(e, ua)) return engine.insertMathHere?.() ?? false;
  const key = e.key;
  const lower = key.length === 1 ? key.toLowerCase() : key;
  if (e.ctrlKey || e.metaKey) return commandKey(e, lower, engine);
  if (e.altKey) return false;
  const hasSelection = s.selection.length > 0;

  if (key === 'Escape' && hasSelection) return run(engine.clearSelection?.bind(engine));
  const arrow = ARROWS[key];
  if (arrow) {
    if (s.canWrite && hasSelection) {
      const n = e.shiftKey ? NUDGE_UNITS_SHIFT : NUDGE_UNITS;
      if (engine.nudge?.(arrow[0] * n, arrow[1] * n)) return true;
    }
    if (s.tool === 'hand' && isZoomed(engine) && engine.panBy) {
      const step = e.shiftKey ? ARROW_PAN_SHIFT : ARROW_PAN;
      // The frame moves with the arrow, so the content moves the other way.
      engine.panBy(0 - arrow[0] * step, 0 - arrow[1] * step);
      return true;
    }
    if (o.pages !== false && (s.leads || s.closed || s.kind === 'workspace')) {
      if (key === 'ArrowLeft') return run(engine.goPrev?.bind(engine));
      if (key === 'ArrowRight') return run(engine.goNext?.bind(engine));
    }
  }
  if (!s.canWrite) return false;
  if (key === 'Enter' && s.selection.length === 1) {
    if (engine.editSelectedMath?.()) return true;
  }
  if ((key === 'Delete' || key === 'Backspace') && hasSelection) return run(engine.deleteSelected?.bind(engine));
  if (lower === 'l' && e.shiftKey && s.tool === 'laser' && o.laser !== false) return run(engine.spotlightHere?.bind(engine));
  const tool = TOOL_KEYS[lower];
  if (!tool) return false;
  if (tool === 'laser' && o.laser === false) return false;
  if (tool === 'hand' && !isZoomed(engine)) return false;
  return engine.pickTool(tool);
}

function commandKey(e: KeyLike, lower: string, engine: InputEngine): boolean {
  const s = engine.getState();
  if (lower === '=' || lower === '+') return run(engine.zoomStep && (() => engine.zoomStep!(1)));
  if (lower === '-' || lower === '_') return run(engine.zoomStep && (() => engine.zoomStep!(-1)));
  if (lower === '0') return run(engine.zoomFit?.bind(engine));
  if (lower === 'z') {
    if (!s.canWrite) return false;
    return run(e.shiftKey ? engine.redoOnce?.bind(engine) : engine.undoOnce?.bind(engine));
  }
  if (lower === 'y' && e.ctrlKey && !e.metaKey) return s.canWrite && run(engine.redoOnce?.bind(engine));
  if (e.altKey || !s.canWrite || !(s.leads || s.tool === 'select')) return false;
  if (lower === 'a') {
    if (!engine.selectAll) return false;
    if (s.tool !== 'select' && !engine.pickTool('select')) return false;
    engine.selectAll();
    return true;
  }
  if (s.selection.length === 0) return false;
  if (lower === 'd') return run(engine.duplicateSelection?.bind(engine));
  if (lower === ']' || e.code === 'BracketRight') return run(engine.reorderSelection && (() => engine.reorderSelection!('front')));
  if (lower === '[' || e.code === 'BracketLeft') return run(engine.reorderSelection && (() => engine.reorderSelection!('back')));
  return false;
}
