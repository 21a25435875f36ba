// The select tool built over the engine's internals: the gesture, the
// commands and the clipboard, and the seams they take part in.

import { BoardCore, CoreRuntime } from '../core/bridge';
import { currentCoreRuntime } from '../core/current';
import type { Rect } from '../model/geometry';
import { SelectClip } from './select-clip';
import { SelectCommands } from './select-commands';
import { SelectGesture } from './select-gesture';
import type { SelectHost, VertexPort, XfCore } from './select-host';
import type { UndoEntry } from './seams';
import type { EngineWiring } from './wiring';

export interface SelectParts {
  gesture: SelectGesture;
  commands: SelectCommands;
  clip: SelectClip;
  dispose(): void;
}

export interface SelectExtras {
  vertex: VertexPort;
  visible(): Rect;
  undoDrop(entry: UndoEntry): void;
}

export function selectParts(e: EngineWiring, x: SelectExtras): SelectParts {
  let core: BoardCore | null = null;
  const coreOf = (): XfCore | null => {
    if (core) return core;
    const given = e.o.core;
    const rt = given instanceof CoreRuntime ? given : given === undefined ? currentCoreRuntime() : null;
    if (!rt || rt.gaveUp) return null;
    return (core = new BoardCore(rt));
  };
  const h: SelectHost = {
    viewer: e.viewer,
    kind: e.kind,
    timers: e.timers,
    state: e.state,
    set: e.set,
    page: e.page,
    writablePage: () => (e.writable() ? e.state().viewPageId : null),
    mayTouch: (id, pageId) => e.mayTouch(id, pageId),
    unitsPerPx: e.unitsPerPx,
    visible: x.visible,
    core: coreOf,
    vertex: x.vertex,
    drawing: () => e.drawing() !== null,
    setDrawing: e.setDrawing,
    emitStatic: () => e.emitDraw('static'),
    emitLive: () => e.emitDraw('live'),
    thumbnail: (pageId) => e.seams.thumbnail(pageId),
    notice: (key) => e.notice(key),
    send: (op, revert) => e.outbox.send(op, revert),
    transformObjects: (pageId, ids, xf, refused) => e.transformObjects(pageId, ids, xf, refused),
    addObject: (pageId, obj, o) => e.addObject(pageId, obj, o),
    undoPush: (entry) => e.seams.undoPush(entry),
    undoDrop: x.undoDrop,
    newId: e.newId,
    now: e.now,
  };
  const gesture = new SelectGesture(h, () => commands.flushNudge());
  const commands: SelectCommands = new SelectCommands(h, gesture);
  const clip = new SelectClip(h, gesture, commands);
  const cancelDrags = e.seams.cancelDrags;
  e.seams.cancelDrags = () => {
    cancelDrags();
    gesture.cancel();
  };
  // Every change of a page ends with its thumbnail scheduled: a drag whose object went ends then.
  const thumbnail = e.seams.thumbnail;
  e.seams.thumbnail = (pageId) => {
    thumbnail(pageId);
    gesture.pageChanged(pageId);
  };
  // A pen setting picked with objects selected restyles them.
  const restyle = e.seams.restyle;
  e.seams.restyle = (patch) => {
    restyle(patch);
    if (e.state().tool === 'select' && e.state().selection.length > 0) commands.restyleSelection(patch);
  };
  return {
    gesture,
    commands,
    clip,
    dispose: () => {
      core?.dispose();
      core = null;
    },
  };
}
