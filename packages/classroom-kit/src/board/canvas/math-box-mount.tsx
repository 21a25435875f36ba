// The formula box over the board while a formula is edited in box mode: a
// live session whose output carries no calculation block, not edited
// directly on the board (a formula inside text always uses the box).

import { useMemo, useRef, useSyncExternalStore } from 'react';
import type { BoardEngine } from '../engine/engine';
import { boxBand, mathBoxHost } from '../engine/math-box-host';
import type { EngineState } from '../engine/types';
import { MathBox, type MathBoxApi } from '../math/box';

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
  const api = useRef<MathBoxApi>({});
  if (!edit || !output || !host || output.calc || edit.lost || (edit.direct && !inline)) return null;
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
      api={api.current}
      css={inkCss(frame, edit.color)}
      dock={edit.x > 800 ? 'left' : 'right'}
    />
  );
}
