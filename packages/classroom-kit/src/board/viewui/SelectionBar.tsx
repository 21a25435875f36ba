// The floating bar over a selection: edit formula, duplicate, to front, to
// back, delete; for the photo just added only crop and delete.

import { useLayoutEffect, useRef, useState } from 'react';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import type { EngineState } from '../engine/types';
import { bounds, type Rect } from '../model/geometry';
import type { BObject, PageState } from '../model/types';
import { useCanvasText } from '../canvas/texts';
import { selectionBarPlace } from './selection-place';
import { useDisplay, type ViewPort } from './view-port';

export interface SelectionEngine extends ViewPort {
  page(id?: string): PageState | null;
  drawing?(): boolean;
  duplicateSelection?(): void;
  reorderSelection?(where: 'front' | 'back'): void;
  deleteSelected?(): void;
  editSelectedMath?(): boolean;
}

export interface SelectionBarProps {
  engine: SelectionEngine;
  state: Pick<EngineState, 'tool' | 'canWrite' | 'selection' | 'viewPageId'>;
  /** The image the student has just added, with its crop and delete. */
  photo?: { id: string; onCrop(): void; onDelete(): void } | null;
}

export const isFormula = (o: BObject): boolean => o.type === ObjectType.TEXT && (o.props.runs?.length ?? 0) === 1 && o.props.runs![0]!.math !== undefined;

function unionOf(objects: readonly BObject[]): Rect | null {
  let r: Rect | null = null;
  for (const o of objects) {
    const b = bounds(o);
    if (!r) r = { ...b };
    else {
      const x1 = Math.max(r.x + r.w, b.x + b.w);
      const y1 = Math.max(r.y + r.h, b.y + b.h);
      r.x = Math.min(r.x, b.x);
      r.y = Math.min(r.y, b.y);
      r.w = x1 - r.x;
      r.h = y1 - r.y;
    }
  }
  return r;
}

export function SelectionBar({ engine, state, photo }: SelectionBarProps) {
  if (state.tool !== 'select' || !state.canWrite || state.selection.length === 0 || engine.drawing?.()) return null;
  return <SelectionBarBody engine={engine} state={state} photo={photo} />;
}

function SelectionBarBody({ engine, state, photo }: SelectionBarProps) {
  const t = useCanvasText();
  const view = useDisplay(engine);
  const bar = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState({ frame: 0, bar: 0 });
  const page = engine.page(state.viewPageId);
  const objects = state.selection.map((id) => page?.objects.get(id)).filter((o): o is BObject => !!o);
  const box = unionOf(objects);
  useLayoutEffect(() => {
    const el = bar.current;
    const frame = el?.closest('.board') as HTMLElement | null;
    const next = { frame: frame?.clientWidth ?? 0, bar: el?.offsetWidth ?? 0 };
    if (next.frame !== size.frame || next.bar !== size.bar) setSize(next);
  });
  if (!box) return null;
  const place = selectionBarPlace(box, view, size.frame || 1, size.bar);
  if (!place) return null;
  const style = { left: size.frame ? `${place.x}px` : '50%', top: `${place.y * 100}%` };
  const one = objects.length === 1 ? objects[0]! : null;
  if (photo && one && one.id === photo.id) {
    return (
      <div ref={bar} className="bselbar" data-side={place.side} role="toolbar" aria-label={t('photoJustAdded')} style={style}>
        <button type="button" onClick={photo.onCrop}>
          {t('cropRotate')}
        </button>
        <button type="button" onClick={photo.onDelete}>
          {t('removePhoto')}
        </button>
      </div>
    );
  }
  const allLocked = objects.every((o) => o.props.locked);
  return (
    <div ref={bar} className="bselbar" data-side={place.side} role="toolbar" aria-label={t('selected', { count: objects.length })} style={style}>
      {one && isFormula(one) && (
        <button type="button" className="bselbar__math" title={t('editFormulaTitle')} onClick={() => engine.editSelectedMath?.()}>
          {t('editFormula')}
        </button>
      )}
      {!allLocked && (
        <>
          <button type="button" aria-label={t('duplicate')} title={`${t('duplicate')} (Ctrl+D)`} onClick={() => engine.duplicateSelection?.()}>
            ⧉
          </button>
          <button type="button" aria-label={t('toFront')} title={`${t('toFront')} (])`} onClick={() => engine.reorderSelection?.('front')}>
            ⤒
          </button>
          <button type="button" aria-label={t('toBack')} title={`${t('toBack')} ([)`} onClick={() => engine.reorderSelection?.('back')}>
            ⤓
          </button>
          <span className="bselbar__sep" aria-hidden="true" />
          <button type="button" aria-label={t('remove')} title={`${t('remove')} (Delete)`} onClick={() => engine.deleteSelected?.()}>
            🗑
          </button>
        </>
      )}
    </div>
  );
}
