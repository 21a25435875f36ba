// The board's host of a formula edited in place: paints the open formula on
// its own canvas where it stands in the view (the board leaves it out of its
// layers meanwhile) and hands that canvas's geometry to MathDirect.

import { useLayoutEffect, useMemo, useRef } from 'react';
import type { BoardEngine } from '../../engine/engine';
import type { EngineState } from '../../engine/types';
import { mathBaseline } from '../../model/layout';
import { BOARD_W } from '../../model/units';
import { useDisplay } from '../../viewui/view-port';
import { paintMath } from '../paint';
import { MathDirect } from './MathDirect';
import type { DirectGeo } from './tokens';
import { useHostSize } from '../../useHostSize';

/** The canvas padding around the formula, px. */
export const DIRECT_PAD = 8;

export function DirectLayer({ engine, state }: { engine: BoardEngine; state: EngineState }) {
  const host = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const size = useHostSize(host);
  const width = size.w;
  const view = useDisplay(engine);

  const edit = state.mathEdit;
  const output = edit?.direct && !edit.lost && edit.pageId === state.viewPageId ? engine.mathOutput() : null;
  const scale = (width / BOARD_W) * (view.zoom || 1);
  const layout = output?.layout;

  const geo = useMemo<DirectGeo | null>(() => {
    if (!edit || !layout || scale <= 0) return null;
    const u = scale / 1000;
    const top = edit.y + mathBaseline(edit.fontSize, layout.ascent, layout.descent) - layout.ascent / 1000;
    return {
      u,
      left: (edit.x - view.x) * scale - DIRECT_PAD,
      top: (top - view.y) * scale - DIRECT_PAD,
      w: layout.w * u + 2 * DIRECT_PAD,
      h: (layout.ascent + layout.descent) * u + 2 * DIRECT_PAD,
      pad: DIRECT_PAD,
    };
  }, [edit, layout, scale, view.x, view.y]);

  useLayoutEffect(() => {
    const c = canvas.current;
    if (!c || !geo || !layout || !edit) return;
    const dpr = globalThis.devicePixelRatio || 1;
    c.width = Math.ceil(geo.w * dpr);
    c.height = Math.ceil(geo.h * dpr);
    const ctx = c.getContext('2d');
    if (!ctx) return;
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.clearRect(0, 0, geo.w, geo.h);
    paintMath(ctx, layout, { x: geo.pad, y: geo.pad + layout.ascent * geo.u, k: scale, color: edit.color, bold: edit.bold });
  }, [geo, layout, edit, scale]);

  return (
    <div ref={host} className="mdirect-host">
      {edit && output && geo ? (
        <>
          <canvas ref={canvas} className="mdirect-host__canvas" style={{ left: geo.left, top: geo.top, width: geo.w, height: geo.h }} />
          <MathDirect key={edit.id} engine={engine} edit={edit} output={output} geo={geo} frame={size} />
        </>
      ) : null}
    </div>
  );
}
