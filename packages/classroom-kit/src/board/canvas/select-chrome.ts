// What the live layer shows of the select tool: the dragged or arrow-moved
// objects with their matrix, the selection frame and its handles, the
// marquee and the alignment guides, in live-layer pixels.

import { frameCorners, type Frame, type Rect } from '../model/geometry';
import type { BObject, PageState } from '../model/types';
import type { LiveItems } from '../render/live-layer';

type M6 = readonly [number, number, number, number, number, number];

/** What the painter reads of the select tool; each is optional until the engine has it. */
export interface SelectPaintPort {
  selectionFrameNow?(): Frame | null;
  xfPreview?(): { ids: readonly string[]; m: M6; guides: readonly { axis: 0 | 1; pos: number }[] } | null;
  marqueeRect?(): Rect | null;
  selectDragging?(): boolean;
  movableSelection?(): BObject[];
  handleKinds?(objects: readonly BObject[]): { corners: boolean; edges: boolean; rotate: boolean };
  getState(): { tool?: string; selection?: readonly string[] };
}

export function selectItems(e: SelectPaintPort, page: PageState | null, toPx: (x: number, y: number) => [number, number]): Partial<LiveItems> {
  const out: Partial<LiveItems> = {};
  const xp = e.xfPreview?.() ?? null;
  if (xp && page) {
    const objects = xp.ids.map((id) => page.objects.get(id)).filter((o): o is BObject => !!o);
    out.drag = { objects, matrix: xp.m };
    if (xp.guides.length > 0) {
      out.guides = {
        xs: xp.guides.filter((g) => g.axis === 0).map((g) => toPx(g.pos, 0)[0]),
        ys: xp.guides.filter((g) => g.axis === 1).map((g) => toPx(0, g.pos)[1]),
      };
    }
  }
  const s = e.getState();
  const frame = s.tool === 'select' && (s.selection?.length ?? 0) > 0 ? (e.selectionFrameNow?.() ?? null) : null;
  if (frame) {
    const corners = frameCorners(frame).map(([x, y]) => {
      const [px, py] = toPx(x, y);
      return { x: px, y: py };
    });
    const movable = e.movableSelection?.() ?? [];
    const kinds = e.handleKinds?.(movable) ?? { corners: false, edges: false, rotate: false };
    out.selection = {
      corners,
      allLocked: movable.length === 0,
      handles: kinds.edges ? 'edges' : kinds.corners ? 'corners' : 'none',
      rotate: kinds.rotate,
      dragging: e.selectDragging?.() ?? false,
    };
  }
  const m = e.marqueeRect?.() ?? null;
  if (m) {
    const [x0, y0] = toPx(m.x, m.y);
    const [x1, y1] = toPx(m.x + m.w, m.y + m.h);
    out.marquee = { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
  }
  return out;
}
