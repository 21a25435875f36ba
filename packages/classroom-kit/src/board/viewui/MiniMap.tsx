// The page map while zoomed: the page's thumbnail, the teacher's view while
// the student looks on their own, and the student's own view. Pressing or
// dragging on it centres the view there.

import { useRef, type PointerEvent as ReactPointerEvent } from 'react';
import type { PageInfo } from '../engine/types';
import { BOARD_H, BOARD_W } from '../model/units';
import { useCanvasText } from '../canvas/texts';
import { isFollower, looksOnOwn, percentOf, useClassView, useDisplay, type ViewPoint, type ViewPort, type ViewUiLike } from './view-port';

export interface MiniMapProps {
  engine: ViewPort;
  state: { viewUi: ViewUiLike; pages: readonly Pick<PageInfo, 'id' | 'thumb' | 'ratio'>[]; viewPageId: string };
}

/** A view as percentages of the map. */
export function mapRect(v: ViewPoint): { left: number; top: number; width: number; height: number } {
  return { left: (v.x / BOARD_W) * 100, top: (v.y / BOARD_H) * 100, width: 100 / v.zoom, height: 100 / v.zoom };
}

/** Width of a tall page's thumbnail in the map, per cent, by its width/height ratio. */
export const thumbWidth = (ratio: number | undefined): number =>
  ratio && ratio > 0 ? Math.min(100, ((ratio * BOARD_H) / BOARD_W) * 100) : 100;

const pct = (r: ReturnType<typeof mapRect>) => ({ left: `${r.left}%`, top: `${r.top}%`, width: `${r.width}%`, height: `${r.height}%` });

export function MiniMap({ engine, state }: MiniMapProps) {
  const ui = state.viewUi;
  if (!ui.ready || !ui.zoomed) return null;
  return <MiniMapBody engine={engine} state={state} />;
}

function MiniMapBody({ engine, state }: MiniMapProps) {
  const t = useCanvasText();
  const view = useDisplay(engine);
  const teacher = useClassView(engine);
  const pressed = useRef(false);
  const ui = state.viewUi;
  const info = state.pages.find((p) => p.id === state.viewPageId);
  const locked = isFollower(ui) && ui.locked;
  const centre = (e: ReactPointerEvent<HTMLDivElement>) => {
    const r = e.currentTarget.getBoundingClientRect();
    const u = (e.clientX - r.left) / Math.max(1, r.width);
    const v = (e.clientY - r.top) / Math.max(1, r.height);
    engine.centerAt?.(Math.min(1, Math.max(0, u)) * BOARD_W, Math.min(1, Math.max(0, v)) * BOARD_H);
  };
  const tw = thumbWidth(info?.ratio);
  return (
    <div
      className="bminimap"
      role="img"
      aria-label={t('miniMap', { n: percentOf(view.zoom) })}
      data-locked={locked || undefined}
      onPointerDown={(e) => {
        if (locked) return;
        pressed.current = true;
        e.currentTarget.setPointerCapture?.(e.pointerId);
        centre(e);
      }}
      onPointerMove={(e) => {
        if (pressed.current && !locked) centre(e);
      }}
      onPointerUp={() => {
        if (!pressed.current) return;
        pressed.current = false;
        engine.viewGestureEnd?.();
      }}
      onPointerCancel={() => {
        if (!pressed.current) return;
        pressed.current = false;
        engine.viewGestureEnd?.();
      }}
    >
      {info?.thumb && <img className="bminimap__thumb" src={info.thumb} alt="" draggable={false} style={{ width: `${tw}%`, left: `${(100 - tw) / 2}%` }} />}
      {teacher && looksOnOwn(ui) && <div className="bminimap__teacher" style={pct(mapRect(teacher))} />}
      <div className="bminimap__own" style={pct(mapRect(view))} />
    </div>
  );
}
