// The formula box over the board while a formula is edited in box mode.

import { useMemo, useSyncExternalStore } from 'react';
import type { BoardEngine } from '../engine/engine';
import { boxBand, mathBoxHost } from '../engine/math-box-host';
import type { EngineState } from '../engine/types';
import { MathBox } from '../math/box';
import { boxApiOf } from '../math/box/board-holes';
import { inBoxMode } from './math-box-mode';

export interface MathBoxMountProps {
  engine: BoardEngine;
  state: EngineState;
  student: boolean;
  frame: HTMLElement | null;
}

const COARSE = '(pointer: coarse)';
const subscribeCoarse = (cb: () => void) => {
  if (typeof matchMedia === 'undefined') return () => {};
  const q = matchMedia(COARSE);
  q.addEventListener('change', cb);
  return () => q.removeEventListener('change', cb);
};
// Ink names become the theme's colours, as the board paints them.
const inkCss = (frame: HTMLElement | null, ink: string): string =>
  (frame && getComputedStyle(frame).getPropertyValue(`--board-ink-${ink}`).trim()) || ink;
const coarseNow = () => typeof matchMedia !== 'undefined' && matchMedia(COARSE).matches;

export function MathBoxMount({ engine, state, student, frame }: MathBoxMountProps) {
  const edit = state.mathEdit;
  const output = edit ? engine.mathOutput() : null;
  const inline = !!edit && engine.inlineHost() !== null;
  const sheet = useSyncExternalStore(subscribeCoarse, coarseNow, () => false);
  const id = edit?.id ?? null;
  const host = useMemo(() => (id ? mathBoxHost(engine) : null), [engine, id]);
  // Shared with the editor frame, whose presses on holes select them here.
  const api = boxApiOf(engine);
  if (!edit || !output || !host || !inBoxMode(edit, output, inline)) return null;
  return (
    <MathBox
      key={edit.id}
      host={host}
      output={output}
      student={student}
      band={boxBand(engine.mathLevel(), engine.mathGrade())}
      sheet={sheet}
      inline={inline}
      frame={frame}
      api={api}
      css={inkCss(frame, edit.color)}
      dock={edit.x > 800 ? 'left' : 'right'}
    />
  );
}
