// The shape tool and the vertex drag, built over the engine's internals.

import { applyToPage } from '../model/apply';
import { ops } from '../model/ops';
import type { BProps, PageState } from '../model/types';
import { ShapeDraw } from './shape-draw';
import { VertexDrag } from './vertex-drag';
import type { EngineWiring } from './wiring';

export interface ShapeParts {
  draw: ShapeDraw;
  vertex: VertexDrag;
}

export function shapeParts(e: EngineWiring): ShapeParts {
  const emitLive = () => e.emitDraw('live');
  const writablePage = () => (e.writable() ? e.state().viewPageId : null);
  const draw = new ShapeDraw({
    viewer: e.viewer,
    state: e.state,
    writablePage,
    page: e.page,
    unitsPerPx: e.unitsPerPx,
    now: e.now,
    newId: e.newId,
    lastSeq: () => e.sync.getState().lastSeq,
    queueFull: () => e.sync.getState().queueFull,
    notice: (key) => e.notice(key),
    addObject: (pageId, obj, o) => e.addObject(pageId, obj, o),
    selectNew: (id) => {
      // The new shape is the viewer's own: the select tool needs no owners looked up for it.
      e.set({ tool: 'select', selection: [id] });
      if (!e.state().leads) e.seams.resolveOwners(e.state().viewPageId);
    },
    setDrawing: e.setDrawing,
    emitLive,
  });
  const redraw = (pageId: string) => pageId === e.state().viewPageId && e.emitDraw('static');
  const apply = (pageId: string, id: string, props: BProps): PageState | null => {
    const page = e.page(pageId);
    if (page?.objects.has(id)) applyToPage(page, ops.setProps(pageId, id, props), e.viewer.id);
    return page;
  };
  const vertex = new VertexDrag({
    state: e.state,
    writablePage,
    page: e.page,
    movable: (pageId, obj) => !obj.props.locked && e.mayTouch(obj.id, pageId),
    unitsPerPx: e.unitsPerPx,
    setProps: (pageId, id, before, after) => {
      apply(pageId, id, after);
      redraw(pageId);
      const sent = e.outbox.send(ops.setProps(pageId, id, after), () => {
        apply(pageId, id, before);
        redraw(pageId);
      });
      if (sent) e.seams.undoPush({ kind: 'props', pageId, id, before, after });
    },
    setDrawing: e.setDrawing,
    emitStatic: () => e.emitDraw('static'),
    emitLive,
  });
  const cancelDrags = e.seams.cancelDrags;
  e.seams.cancelDrags = () => {
    cancelDrags();
    vertex.cancel();
  };
  return { draw, vertex };
}
