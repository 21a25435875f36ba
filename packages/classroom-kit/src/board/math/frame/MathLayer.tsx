// Where the formula editor frame and the unsaved formulas mount over the
// board: placed in the current view, at the board's scale.

import { useRef } from 'react';
import type { BoardEngine } from '../../engine/engine';
import type { EngineState } from '../../engine/types';
import { useDisplay } from '../../viewui/view-port';
import { BOARD_W } from '../../model/units';
import { MathEdit, type MathEditSlots } from './MathEdit';
import { MathUnsavedView } from './MathUnsavedView';
import { FRAME_TOKENS } from './paint-frame';
import { useHostSize } from '../../useHostSize';

export interface MathLayerProps extends MathEditSlots {
  engine: BoardEngine;
  state: EngineState;
  student: boolean;
}

const MUTED = FRAME_TOKENS.find(([k]) => k === 'muted')![2];

export function MathLayer({ engine, state, student, box, direct }: MathLayerProps) {
  const host = useRef<HTMLDivElement>(null);
  const size = useHostSize(host);
  const view = useDisplay(engine);
  const zoom = view.zoom || 1;
  const scale = (size.w / BOARD_W) * zoom;
  const inView = (x: number, y: number) => ({ x: (x - view.x) * zoom, y: (y - view.y) * zoom });
  // A formula edited at its source, not lost, has its own layer beside this one.
  const open = state.mathEdit;
  const edit = open && !(open.direct && !open.lost) ? open : null;
  const touch = typeof matchMedia !== 'undefined' && matchMedia('(pointer: coarse)').matches;
  return (
    <div ref={host} className="board__math">
      {scale > 0 &&
        state.mathUnsaved
          .filter((u) => u.pageId === state.viewPageId && u.id !== open?.id)
          .map((u) => <MathUnsavedView key={u.id} engine={engine} state={state} item={u} scale={scale} student={student} at={inView(u.x, u.y)} muted={MUTED} />)}
      {edit && edit.pageId === state.viewPageId && scale > 0 && (
        <MathEdit
          key={edit.id}
          engine={engine}
          state={state}
          scale={scale}
          student={student}
          at={inView(edit.x, edit.y)}
          level={engine.mathLevel() ?? 'G6_12'}
          frame={size}
          touch={touch}
          {...(box ? { box } : {})}
          {...(direct ? { direct } : {})}
        />
      )}
    </div>
  );
}
