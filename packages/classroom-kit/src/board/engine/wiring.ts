// The engine's moving parts wired over its internals once, at construction:
// the sync pass, received page ops, the own and others' live strokes, the
// board-core machinery, the eraser, the whole-entry parts, the class view
// and the laser. The engine keeps the state; these only reach it through
// the callbacks given here.

import type { BObject, PageState } from '../model/types';
import type { SyncState } from '../sync/board-sync';
import { corePen } from '../pen/front';
import { coreParts, type CoreParts } from './core-parts';
import { Eraser } from './eraser';
import { LiveStrokes } from './live-strokes';
import { OwnStroke } from './own-stroke';
import { buildParts, type EngineInner, type EngineParts } from './parts';
import { PageOps } from './receive';
import type { IntXf } from '../transform';
import type { DrawingHandle, EngineSeams } from './seams';
import { SyncPass } from './sync-pass';
import { ClassView } from './class-view';
import { BoardLevel, type BoardLevelCtx } from './board-level';
import { LaserPart } from './laser';

export interface EngineWiring
  extends Omit<EngineInner, 'ownStrokeId' | 'endErase' | 'lastDropAt'>,
    Pick<BoardLevelCtx, 'bgUrl' | 'serverNow' | 'pageDeleted' | 'pageAdded' | 'pageFlip' | 'permFromOp' | 'doneRearmed'> {
  ownPageChange(): boolean;
  isLive(pageId: string): boolean;
  changeCurrent(target: string, follow: boolean): boolean;
  backToCurrent(): void;
  publishStrip(): void;
  drawAdded(id: string, page: PageState, obj: BObject): void;
  dropLive(pageId: string | null): void;
  setDrawing(h: DrawingHandle | null): void;
  addObject(pageId: string, obj: BObject, o?: { baseSeq?: number; owner?: string; noUndo?: boolean }): string;
  /** Applies and sends one own TransformObjects, kept waiting for its echo; its op id or "". */
  transformObjects(pageId: string, ids: readonly string[], xf: IntXf, refused?: () => void): string;
  mayTouch(id: string, pageId: string): boolean;
  ownerOf(pageId: string, id: string): string | undefined;
  writable(): boolean;
  /** Board units per CSS px of the canvas now. */
  unitsPerPx(): number;
  disposed(): boolean;
}

export interface Wired {
  board: BoardLevel;
  pass: SyncPass;
  pageOps: PageOps;
  strokeOwn: OwnStroke;
  strokesLive: LiveStrokes;
  core: CoreParts;
  eraser: Eraser;
  parts: EngineParts;
  view: ClassView;
  laser: LaserPart;
}

export function wireEngine(e: EngineWiring, firstSync: SyncState): Wired {
  const o = e.o;
  const seams: EngineSeams = e.seams;
  let presented = () => false;
  const pass = new SyncPass(
    {
      kind: e.kind,
      viewer: e.viewer,
      owner: e.owner,
      seams,
      timers: e.timers,
      now: e.now,
      sync: () => e.sync.getState(),
      state: e.state,
      set: e.set,
      ownPageChange: e.ownPageChange,
      isLive: e.isLive,
      endDrawing: (commit) => e.endDrawing(commit),
      dropLive: e.dropLive,
      changeCurrent: e.changeCurrent,
      backToCurrent: e.backToCurrent,
      notice: e.notice,
      pagePosition: e.pagePosition,
      pinned: () => view.pinned(),
      // The parts come later in this wiring; until then nothing is presented.
      presenting: () => presented(),
    },
    firstSync,
  );
  const pageOps = new PageOps({
    kind: e.kind,
    viewer: e.viewer,
    seams,
    outbox: e.outbox,
    now: e.now,
    state: e.state,
    set: e.set,
    publishStrip: e.publishStrip,
    ownersOf: e.ownersOf,
    drawAdded: e.drawAdded,
    emitDraw: (layer) => e.emitDraw(layer),
    liveCommitted: (id) => {
      strokesLive.remove(id);
      parts.noteAdded(id);
    },
    dropLive: e.dropLive,
    reloadPage: e.reloadPage,
  });
  const pen = o.pen ?? corePen;
  const writablePage = () => (e.writable() ? e.state().viewPageId : null);
  const emitLive = () => e.emitDraw('live');
  const undoPush = (entry: Parameters<EngineSeams['undoPush']>[0]) => seams.undoPush(entry);
  const strokeOwn = new OwnStroke({
    viewer: e.viewer,
    timers: e.timers,
    pen,
    now: e.now,
    state: e.state,
    writablePage,
    page: (id) => e.page(id),
    lastSeq: () => e.sync.getState().lastSeq,
    queueFull: () => e.sync.getState().queueFull,
    notice: (key) => e.notice(key),
    sendProgress: (f) => e.sync.sendProgress(f),
    addObject: (pageId, obj, opts) => e.addObject(pageId, obj, opts),
    undoPush,
    setDrawing: e.setDrawing,
    emitLive,
    newId: e.newId,
    lane: () => core.lane(),
    cond: () => core.cond(),
    unitsPerPx: e.unitsPerPx,
  });
  const strokesLive = new LiveStrokes({
    viewerId: e.viewer.id,
    timers: e.timers,
    now: e.now,
    viewPageId: () => e.state().viewPageId,
    isCommitted: (id) => pageOps.isCommitted(id),
    setWriting: (writingUids) => e.set({ writingUids }),
    noteWriter: (uid) => {
      if (e.kind === 'group') seams.inkWriter(uid);
    },
    nameShown: e.nameOf,
    emitLive,
    lane: () => core.lane(),
  });
  const core = coreParts(o.core, o.ink, {
    timers: e.timers,
    now: e.now,
    mono: o.now,
    viewPageId: () => e.state().viewPageId,
    sendProgress: (f) => e.sync.sendProgress(f),
    probeRtt: () => e.sync.probeRtt(),
    live: strokesLive.live,
    liveChanged: () => strokesLive.coreChanged(),
    // A teacher on the shared board hears whose stroke in progress the server dropped.
    cancelled: (uid) => void (e.kind === 'board' && e.viewer.isTeacher && e.notice('bLiveCut', { name: e.nameOf(uid) })),
  });
  const eraser = new Eraser({
    timers: e.timers,
    pen,
    isTeacher: e.viewer.isTeacher,
    now: e.now,
    writablePage,
    page: (id) => e.page(id),
    unitsPerPx: e.unitsPerPx,
    mayTouch: e.mayTouch,
    ownerOf: e.ownerOf,
    setOwner: (pageId, id, uid) => e.ownersOf(pageId).set(id, uid),
    cut: pageOps.cut,
    send: (op, revert) => e.outbox.send(op, revert),
    deselect: (ids) => {
      const sel = e.state().selection;
      if (sel.some((id) => ids.includes(id))) e.set({ selection: sel.filter((id) => !ids.includes(id)) });
    },
    undoPush,
    newId: e.newId,
    repaint: (pageId, state) => {
      if (pageId === e.state().viewPageId) e.emitDraw('static');
      seams.thumbnail(pageId);
      if (state) e.set({});
    },
  });
  const parts = buildParts({
    ...e,
    ownStrokeId: () => strokeOwn.ownStroke()?.id ?? null,
    endErase: () => eraser.end(),
    lastDropAt: () => pass.lastDropAt,
  });
  presented = () => parts.presenting();
  const bgKey = (pageId: string) => e.slots.get(pageId)?.bgKey ?? null;
  const view = new ClassView({
    o,
    kind: e.kind,
    viewer: e.viewer,
    owner: e.owner,
    timers: e.timers,
    sync: e.sync,
    slots: e.slots,
    state: e.state,
    set: e.set,
    notice: e.notice,
    emitDraw: e.emitDraw,
    loadPage: e.loadPage,
    drawing: e.drawing,
    goPage: (id) => parts.pages.goPage(id),
    bgRatio: (pageId) => {
      const key = bgKey(pageId);
      return key ? parts.images.ratioOf(key) : undefined;
    },
    bgLoaded: (pageId) => {
      const key = bgKey(pageId);
      return !key || parts.images.known(key);
    },
    requestBg: (pageId) => {
      const key = bgKey(pageId);
      if (key) parts.images.lookup(key);
    },
    send: (op, revert) => e.outbox.send(op, revert),
  });
  const laser = new LaserPart({
    kind: e.kind,
    viewer: e.viewer,
    timers: e.timers,
    sync: e.sync,
    now: e.now,
    state: e.state,
    set: e.set,
    emitDraw: e.emitDraw,
    nameOf: e.nameOf,
    newId: () => crypto.randomUUID(),
    playSound: o.playSound,
    visible: () => view.visibleArea(),
  });
  seams.viewFrame = (f) => view.viewFrame(f);
  seams.pageView = (pageId) => view.pageLoaded(pageId);
  seams.viewCommitted = (pageId, page, d) => view.viewCommitted(pageId, page, d);
  seams.laser = (f) => laser.receiveLaser(f);
  seams.spotlight = (f) => laser.receiveSpotlight(f);
  seams.pointer = (f) => laser.receivePointer(f);
  seams.dropOwnLaser = () => {
    laser.dropOwn();
    const st = e.state();
    if (st.tool === 'laser' && !st.canLaser) e.set({ tool: 'pen' });
  };
  const board = new BoardLevel({
    viewer: e.viewer,
    kind: e.kind,
    slots: () => e.slots,
    state: e.state,
    publishStrip: e.publishStrip,
    localPageOf: (opId) => e.outbox.localPages.get(opId),
    forgetLocalPage: (opId) => void e.outbox.localPages.delete(opId),
    pageFlip: e.pageFlip,
    bgUrl: e.bgUrl,
    serverNow: e.serverNow,
    pageDeleted: e.pageDeleted,
    pageAdded: e.pageAdded,
    continuePage: (slot, d) => {
      if (slot.info.load === 'loading') slot.buffer.push(d);
      else if (slot.info.load === 'ready') pageOps.receive(slot, d);
    },
    permFromOp: e.permFromOp,
    doneRearmed: e.doneRearmed,
  });
  return { board, pass, pageOps, strokeOwn, strokesLive, core, eraser, parts, view, laser };
}
