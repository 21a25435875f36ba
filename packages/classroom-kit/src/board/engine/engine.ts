// One open board on this machine: the only place its objects change. It
// joins board sync, the page model and the screens: screens read the
// immutable state and subscribe; canvases subscribe to draw events and
// repaint outside the screens' render cycle.

import { RejectReason, type Op } from '../../generated/moravine/collab/v1/op_pb';
import { loadCurrentCore } from '../core/current';
import { applyToPage } from '../model/apply';
import { setObject } from '../model/boxes';
import { addOwnerOf, studentCanWrite, studentMode } from '../model/perm';
import { DEFAULT_BOARD_OPTIONS, type BObject, type BoardOptions, type PageState } from '../model/types';
import { ops } from '../model/ops';
import type { ShapeKind, Tool } from '../model/vocab';
import type { OpDelivery } from '../sync/board-sync';
import type { IntXf } from '../transform';
import { rejectedMove } from './own-moves';
import type { BoardLevel } from './board-level';
import type { PageOps } from './receive';
import { addedLayer } from './draw';
import { boundedWait, fetchPage } from './loader';
import { NoticeCounter, type EngineNoticeKey } from './notices';
import { Outbox, type OwnTransform } from './outbox';
import { isLive, positionOf, publishStrip, slotsOf, strip, type PageSlot, type Slots } from './pages';
import { canLaserOf, initialCanWrite, leadsOf, mayTouch, type WhoCtx } from './permissions';
import { defaultSeams, type DrawingHandle, type EngineSeams } from './seams';
import type { Eraser, EraseResult } from './eraser';
import type { CoreParts } from './core-parts';
import type { LiveStrokes, Cursor } from './live-strokes';
import type { OwnStroke, InkInfo, LiveStroke } from './own-stroke';
import { optionsFor, type SyncPass } from './sync-pass';
import type { EngineParts } from './parts';
import { wireEngine, type EngineWiring } from './wiring';
import type { ClassView, FracPair } from './class-view';
import type { LaserPart } from './laser';
import { INITIAL_VIEW_UI, type CoreView, type ViewEffects, type LaserTrail } from '../view/types';
import type { ShowcaseCmd } from '../model/types';
import { assignedAhead, hasContentIn, hasInkIn, inkCountOf, mathOf } from './page-queries';
import type { ClearTarget } from './teacher';
import type { AuthorInk, AuthorTag } from '../writers/writers';
import type { PermDelta } from '../model/ops';
import type { Background } from '../model/background';
import { PERSON_NAME_MAX, TITLE_MAX, clipText } from '../../logic/clip-text';
import { shapeParts, type ShapeParts } from './shape-parts';
import { selectParts, type SelectParts } from './select-parts';
import { handleKinds, type DragPreview } from './select-gesture';
import type { Restyle } from './select-commands';
import { selectionFrame } from '../select/frame';
import type { Frame, Rect } from '../model/geometry';
import { BOARD_H, BOARD_W } from '../model/units';
import { textParts, type TextParts } from './text-parts';
import type { TextEdit, TextStyleInfo } from './text-edit';
import type { TextDraftView } from './text-drafts';
import type { BProps, BRun, RunStyle } from '../model/types';
import type { Family, TypingContext } from '../math/api';
import type { EditCommand, EditOutput } from '../math/edit-record';
import type { MathCtxInput, MathNoticeKind, MathUiLevel } from '../math/mathedit';
import type { ShapeGuide } from './shape-guide';
import type { Mods, PressAnswer } from '../input/engine-port';
import { ImagePart, imageHostOf, type PlacedImage } from './image-part';
import { mathEditor } from './math-wiring';
import type { MathEditor } from '../math/mathedit-effects';
import { colorPatch, highlightPatch, initialTools, shapePatch, sidesPatch, sizePatch, toolAllowed, type InkPicked } from './tools';
import {
  BOARD_INK,
  PAGE_IMAGE_WAIT_MS,
  type BoardKind,
  type DrawLayer,
  type DrawListener,
  type EngineOptions,
  type EngineState,
  type EngineTimers,
  type Viewer,
} from './types';

const CLEARS_KEPT = 4;
const NO_SKIP: ReadonlySet<string> = new Set();

const globalTimers: EngineTimers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

// An asset id from an op is never taken for a URL: without the app's
// mapping the page keeps its locked background but shows no image.
const noBgUrl = () => null;

export class BoardEngine {
  readonly viewer: Viewer;
  readonly kind: BoardKind;
  readonly boardId: string;
  private readonly disposers = new Set<() => void>();
  /** Parts built around the engine plug in here. */
  readonly seams: EngineSeams = defaultSeams();

  private readonly o: EngineOptions;
  private readonly sync: EngineOptions['sync'];
  private readonly now: () => number;
  private readonly timers: EngineTimers;
  private readonly bgUrl: (pageId: string, assetId: string) => string | null;
  private readonly owner: boolean;
  private readonly slots: Slots;
  private readonly outbox: Outbox;
  private readonly notices = new NoticeCounter();
  private readonly board: BoardLevel;
  private state: EngineState;
  private readonly subs = new Set<() => void>();
  private readonly drawSubs = new Set<DrawListener>();
  /** Object owners per page, as snapshots and ops tell. */
  private readonly owners = new Map<string, Map<string, string>>();
  /** The last few clears per page: {seq, whether the sync was online}. */
  readonly clears = new Map<string, { seq: number; online: boolean }[]>();
  private readonly pageOps: PageOps;
  private readonly picked: InkPicked = { color: false, size: false, hlColor: false };
  private readonly doneNoticed = new Set<string>();
  private drawingNow: DrawingHandle | null = null;
  private assignedWaiting: string | null = null;
  private unsubSync: (() => void) | null = null;
  private bound = false;
  private disposed = false;
  /** Locked against input from outside (a board only looked back at); `wouldWrite` is what the board itself says. */
  private locked = false;
  private wouldWrite = false;
  private serverOffset = 0;
  /** Who changed the permission last, and when (local time). */
  permActor: { uid: string; at: number } | null = null;
  /** The session's staff and the lead's label: the class may name them after the board opened. */
  private staff: ReadonlySet<string>;
  private lead: string;
  private readonly pass: SyncPass;
  /** Another machine's page change that arrived while an own one waited. */
  private heldFlip: { seq: number; pageId: string } | null = null;
  private readonly strokeOwn: OwnStroke;
  private readonly strokesLive: LiveStrokes;
  private readonly core: CoreParts;
  private readonly eraser: Eraser;
  private unitsPerCssPx: number | null = null;
  /** Undo, page commands, clears, refusals, images and thumbnails. */
  private readonly parts: EngineParts;
  /** The class view, and the laser, spotlight and pointer. */
  private readonly view: ClassView;
  private readonly fx: LaserPart;
  /** The shape tool and the vertex drag. */
  private readonly shapes: ShapeParts;
  /** The select tool. */
  private readonly sel: SelectParts;
  /** The text box being typed and the drafts of text boxes. */
  private readonly texts: TextParts;
  /** Photos: placed after the student's queue uploaded them, or pasted and dropped. */
  private readonly imgs: ImagePart;
  /** Formula editing. */
  private readonly math: MathEditor;

  constructor(options: EngineOptions) {
    this.o = options;
    this.sync = options.sync;
    this.boardId = options.initial.id;
    this.viewer = options.viewer;
    this.now = options.now ?? Date.now;
    this.timers = options.timers ?? globalTimers;
    this.bgUrl = options.backgroundUrl ?? noBgUrl;
    this.kind = options.group ? 'group' : options.workspace ? 'workspace' : 'board';
    this.owner = options.workspace?.owner ?? false;
    this.staff = new Set(options.staffIds ?? []);
    this.lead = options.leadLabel ?? '';
    const init = options.initial;
    if (init.serverNow !== undefined) this.serverOffset = init.serverNow - this.now();
    this.slots = slotsOf(init, this.sync.seenPages, this.bgUrl);
    const sync = this.sync.getState();
    const closed = init.closed || sync.boardClosed;
    const live = strip(this.slots);
    let current = '';
    if (this.kind === 'board' && !closed && isLive(this.slots, sync.currentPageId)) current = sync.currentPageId;
    if (!current && init.currentPageId && isLive(this.slots, init.currentPageId)) current = init.currentPageId;
    if (!current) current = live[0]?.id ?? '';
    const perm = sync.perm.version > init.perm.version ? sync.perm : init.perm;
    const leads = leadsOf(this.kind, this.owner, this.viewer);
    const who: WhoCtx = { kind: this.kind, boardId: init.id, viewer: this.viewer, owner: this.owner, closed, perm, sync };
    const canWrite = initialCanWrite(who);
    this.state = {
      boardId: init.id,
      kind: this.kind,
      owner: this.owner,
      isTeacher: this.viewer.isTeacher,
      leads,
      pages: publishStrip(this.slots),
      currentPageId: current,
      viewPageId: current,
      perm,
      canWrite,
      closed,
      studentMode: studentMode(perm, this.viewer.id),
      canLaser: canLaserOf(who, canWrite),
      ...initialTools(options.inkDefault ?? BOARD_INK),
      selectedId: null,
      selection: [],
      viewLocked: sync.viewLocked,
      viewUi: { ...INITIAL_VIEW_UI },
      browsing: false,
      textEdit: null,
      mathEdit: null,
      mathUnsaved: [],
      mathCancelled: null,
      mathNotice: null,
      mathOn: false,
      mathFailed: false,
      uploading: false,
      canUndo: false,
      canRedo: false,
      writingUids: [],
      sync,
      options: optionsFor(this.kind === 'group', sync.options ?? DEFAULT_BOARD_OPTIONS),
      pointerOn: false,
      lastClear: null,
      clearsLanded: 0,
      highlightUid: null,
      permEditor: null,
      rev: 0,
    };
    this.outbox = new Outbox({ sync: this.sync, timers: this.timers, onFull: () => this.notice('bFull') });
    const w = wireEngine(this.wiring(), sync);
    this.board = w.board;
    this.pass = w.pass;
    this.pageOps = w.pageOps;
    this.strokeOwn = w.strokeOwn;
    this.strokesLive = w.strokesLive;
    this.core = w.core;
    this.eraser = w.eraser;
    this.parts = w.parts;
    this.view = w.view;
    this.fx = w.laser;
    this.shapes = shapeParts(this.wiring());
    const visible = () => {
      const d = this.view.display;
      return d && d.zoom > 0 ? { x: d.x, y: d.y, w: BOARD_W / d.zoom, h: BOARD_H / d.zoom } : { x: 0, y: 0, w: BOARD_W, h: BOARD_H };
    };
    this.sel = selectParts(this.wiring(), {
      vertex: this.shapes.vertex,
      visible,
      undoDrop: (entry) => this.parts.undo.remove(entry),
    });
    this.texts = textParts(this.wiring());
    this.math = mathEditor(this.wiring(), {
      texts: this.texts,
      view: () => this.view.display,
      bgImage: (pageId) => {
        const slot = this.slots.get(pageId);
        const key = slot?.bgKey ?? slot?.page?.bg ?? null;
        return key ? { key, image: this.parts.images.lookup(key) } : null;
      },
      select: (id) => {
        if (this.state.tool !== 'select') this.setTool('select');
        this.sel.gesture.select([id]);
      },
      undoBoard: () => this.parts.undo.undoOnce(),
      thumbnail: (pageId) => this.seams.thumbnail(pageId),
      runtime: options.mathRuntime,
      store: options.mathStore,
      scan: options.inkScan,
    });
    this.sel.clip.formulas = { runs: this.math.boardPasteRuns, place: (box) => this.math.placeMath(box) };
    this.imgs = new ImagePart(imageHostOf(this.wiring(), {
      visible,
      putImage: (assetId, url) => void this.parts.images.put(assetId, url),
      selectNew: (id) => {
        this.setTool('select');
        this.sel.gesture.select([id]);
      },
    }));
    // No paste-and-drop path, and no image button, without an uploader.
    if (options.uploadImage) this.insertImage = (file, at) => this.imgs.insertImage(file, at);
    // A board given no core loads the page's one and is told when it is there.
    if (options.core === undefined || options.viewCore === undefined) void loadCurrentCore().then((rt) => rt && this.coreLoaded());
  }

  /** The page's core arrived: the class view starts on it, and brush 2 strokes take their shape. */
  private coreLoaded(): void {
    if (this.disposed) return;
    if (this.bound) this.view.refresh();
    this.emitDraw('static');
  }

  /** The internals the parts are wired over. */
  private wiring(): EngineWiring {
    return {
      o: this.o,
      kind: this.kind,
      viewer: this.viewer,
      owner: this.owner,
      timers: this.timers,
      now: this.now,
      sync: this.sync,
      slots: this.slots,
      outbox: this.outbox,
      seams: this.seams,
      newId: this.o.newId ?? (() => crypto.randomUUID()),
      state: () => this.state,
      set: (p) => this.set(p),
      notice: (key, vars) => this.notice(key, vars),
      emitDraw: (layer) => this.emitDraw(layer),
      page: (id) => this.page(id),
      ownersOf: (id) => this.ownersOf(id),
      ownerOf: (pageId, id) => this.ownerOf(pageId, id),
      pagePosition: (id) => this.pagePosition(id),
      loadPage: (id) => this.loadPage(id),
      reloadPage: (id) => void this.reloadPage(id),
      drawing: () => this.drawingNow,
      endDrawing: (commit) => this.endDrawing(commit),
      permActor: () => this.permActor,
      clearsOf: (id) => this.clears.get(id) ?? [],
      labelOf: (uid) => (this.o.staffLabel || this.o.nameOf ? this.staffLabel(uid) : ''),
      nameOf: (uid) => this.nameOf(uid),
      staff: () => this.staff,
      leadLabel: () => this.lead,
      ownPageChange: () => this.outbox.pageChanges.size > 0,
      isLive: (id) => isLive(this.slots, id),
      changeCurrent: (t, f) => this.changeCurrent(t, f),
      backToCurrent: () => this.goToPage(this.state.currentPageId),
      publishStrip: () => this.publishStrip(),
      drawAdded: (id, page, obj) => this.drawAdded(id, page, obj),
      dropLive: (pageId) => this.dropLive(pageId),
      setDrawing: (h) => this.setDrawing(h),
      addObject: (pageId, obj, o) => this.addObject(pageId, obj, o),
      transformObjects: (pageId, ids, xf, refused) => this.transformObjects(pageId, ids, xf, refused),
      mayTouch: (id, pageId) => this.mayTouch(id, pageId),
      writable: () => this.writable(),
      unitsPerPx: () => this.unitsPerPx,
      disposed: () => this.disposed,
      bgUrl: this.bgUrl,
      serverNow: () => this.serverNowMs(),
      pageDeleted: (id, neighbour) => this.pageDeleted(id, neighbour),
      pageAdded: (id, byOther) => this.pageAdded(id, byOther),
      // Another machine's page change that arrives while an own one waits is held back.
      pageFlip: (seq, pageId) => void (this.outbox.pageChanges.size > 0 && (this.heldFlip = { seq, pageId })),
      permFromOp: (perm, actor) => {
        this.permActor = { uid: actor, at: this.now() };
        this.set({ perm, studentMode: studentMode(perm, this.viewer.id) });
        const flag = this.kind === 'board' && !perm.auto ? studentCanWrite(perm, this.viewer.id) : this.state.canWrite;
        this.seams.permChanged(perm, flag, actor);
      },
      doneRearmed: (pageId) => void this.doneNoticed.delete(pageId),
    };
  }

  // ---- undo, pages, images (their own modules) ----

  undoOnce = (): boolean => this.math.undo() ?? this.parts.undo.undoOnce();
  redoOnce = (): boolean => this.math.redo() ?? this.parts.undo.redoOnce();
  goPage = (id: string): void => this.parts.pages.goPage(id);
  goPrev = (): void => this.parts.pages.goPrev();
  goNext = (): void => this.parts.pages.goNext();
  browsePage = (id: string): void => this.parts.pages.browsePage(id);
  browseBy = (step: 1 | -1): void => this.parts.pages.browseBy(step);
  backToTeacherPage = (): void => this.parts.pages.backToTeacherPage();
  setPresenting = (on: boolean): void => this.parts.setPresenting(on);
  /** Locks the board against every edit, whatever the sync says, until unlocked. */
  setReadOnly = (on: boolean): void => {
    if (this.locked === on) return;
    if (!on) {
      this.locked = false;
      this.set({ canWrite: this.wouldWrite });
      return;
    }
    this.wouldWrite = this.state.canWrite;
    this.seams.cancelDrags();
    this.set({ canWrite: false });
    this.locked = true;
  };
  addPage = (background?: Background, at?: { idx?: number; link?: { boardId: string; pageId: string } }) => this.parts.pages.addPage(background, at);
  insertBlankAfter = (pageId: string) => this.parts.pages.insertBlankAfter(pageId);
  linkedPageOf = (sourcePageId: string) => this.parts.pages.linkedPageOf(sourcePageId);
  openSolvePage = (link: { boardId: string; pageId: string }) => this.parts.pages.openSolvePage(link);
  deletePage = (id: string): Promise<void> => this.parts.pages.deletePage(id);
  tapReadonly = (): void => this.parts.refusals.tapReadonly();
  imageLookup = (key: string): unknown => this.parts.images.lookup(key);
  /** Adds an uploaded photo to the page it was meant for, else to the page the student may write now; false when there is none. */
  placeImage = (pageId: string, image: PlacedImage): boolean => this.imgs.placeImage(pageId, image);
  /** Whether an uploaded photo can be placed now, once a page has loaded, or not at all. */
  imagePlaceable = (pageId: string): 'now' | 'later' | 'never' => this.imgs.placeable(pageId);
  /** A pasted or dropped PNG or JPG: uploaded, then added at `at` (else the view's centre). Present only with an uploader. */
  insertImage?: (file: Blob, at?: { x: number; y: number }) => Promise<boolean>;
  /** The same for page-strip thumbnails, where a small picture of a PDF page will do. */
  thumbImageLookup = (key: string): unknown => this.parts.images.lookup(key, true);
  /** Whether the image's load has an outcome (loaded, failed or the missing tile): an export stops waiting for it. */
  imageKnown = (key: string): boolean => this.parts.images.known(key);
  setMissingImageLabel = (label: string): void => this.parts.images.setMissingImageLabel(label);
  get inkWriters() {
    return this.parts.writers;
  }
  clearPage = (id: string): Promise<number> => this.parts.teacher.clear({ scope: 'all' }, id);
  clear = (target: ClearTarget, pageId: string): Promise<number> => this.parts.teacher.clear(target, pageId);
  clearCorrections = (pageId: string): Promise<number> => this.parts.teacher.clearCorrections(pageId);
  undoClear = (): Promise<void> => this.parts.teacher.undoClear();
  resolveOwners = (pageId: string): Promise<void> => this.parts.teacher.resolveOwners(pageId);
  authorsOnPage = (pageId: string): AuthorInk[] => this.parts.teacher.authorsOnPage(pageId);
  inkCountFor = (target: ClearTarget, pageId: string): number => this.parts.teacher.inkCountFor(target, pageId);
  mathCountFor = (target: ClearTarget, pageId: string): number => this.parts.teacher.mathCountFor(target, pageId);
  mathObjectsFor = (target: ClearTarget, pageId: string): BObject[] => this.parts.teacher.mathObjectsFor(target, pageId);
  highlightAuthor = (uid: string | null): void => this.parts.teacher.highlightAuthor(uid);
  highlightedObjects = (): string[] => this.parts.teacher.highlightedObjects();
  setBackground = (background: Background, pageId: string): Promise<void> => this.parts.teacher.setBackground(background, pageId);
  setBoardOptions = (patch: Partial<BoardOptions>): Promise<void> => this.parts.teacher.setBoardOptions(patch);
  setPermission = (writers: readonly string[], auto: boolean, delta?: PermDelta): Promise<void> => this.parts.teacher.setPermission(writers, auto, delta);
  authorTags = (): AuthorTag[] => this.parts.authorTags();
  staticAuthorTags = (pageId: string): AuthorTag[] => this.parts.staticAuthorTags(pageId);
  authorTagsFading = (): boolean => this.parts.authorTagsFading();
  /** Group boards: a named cursor at the newest live stroke of each other member on the viewed page. */
  liveCursors = (): Cursor[] => (this.kind === 'group' ? this.cursors().filter((c) => c.name) : []);
  hasInk = (): boolean => hasInkIn(this.slots);

  // ---- ink ----

  /** Board units per CSS pixel of the canvas now (the eraser's reach is on screen); a fixed scale that no zoom changes. */
  setUnitsPerCssPx(u: number): void {
    if (Number.isFinite(u) && u > 0) this.unitsPerCssPx = u;
  }

  // ---- class view (its own module) ----

  get display(): CoreView {
    return this.view.display;
  }

  /** Board units per CSS px under the current zoom. */
  get unitsPerPx(): number {
    return this.unitsPerCssPx ?? this.view.unitsPerPx;
  }

  /** Board units per CSS px at the whole-page view, from the canvas on resize. */
  setPixelScale = (u: number): void => this.view.setPixelScale(u);
  zoomAt = (u: number, v: number, factor: number): void => this.view.zoomAt(u, v, factor);
  panBy = (du: number, dv: number): void => this.view.panBy(du, dv);
  zoomStep = (dir: 1 | -1, u = 0.5, v = 0.5): void => this.view.zoomStep(dir, u, v);
  zoomFit = (): void => this.view.zoomFit();
  zoomFitWidth = (): void => this.view.zoomFitWidth();
  fitWidthView = (): CoreView | null => this.view.fitWidthView();
  arrivalFitView = (): CoreView | null => this.view.arrivalFitView();
  isFitWidth = (): boolean => this.view.isFitWidth();
  setMaterialView = (on: boolean): void => this.view.setMaterialView(on);
  get fitWidthMode(): boolean {
    return this.view.fitWidthMode;
  }
  pageKey = (key: string): boolean => this.view.pageKey(key);
  pinch = (start: CoreView, a0: FracPair, b0: FracPair, a1: FracPair, b1: FracPair): void => this.view.pinch(start, a0, b0, a1, b1);
  centerAt = (bx: number, by: number): void => this.view.centerAt(bx, by);
  viewGestureEnd = (): void => this.view.viewGestureEnd();
  followTeacher = (): void => this.view.followTeacher();
  setMathLift = (units: number): void => this.view.setMathLift(units);
  get mathLift(): number {
    return this.view.mathLift;
  }
  showPage = (pageId: string): void => this.view.showPage(pageId);
  setViewLocked = (locked: boolean): void => this.view.setViewLocked(locked);
  setShowcase = (cmd: ShowcaseCmd | null): boolean => this.view.setShowcase(cmd);

  // ---- laser, spotlight and pointer (their own module) ----

  laserDown = (x: number, y: number): boolean => this.fx.laserDown(x, y);
  laserMove = (x: number, y: number): void => this.fx.laserMove(x, y);
  laserUp = (): void => this.fx.laserUp();
  spotlightHere = (): void => this.fx.spotlightHere();
  spotlight = (x: number, y: number): void => this.fx.spotlight(x, y);
  setPointerOn = (on: boolean): void => this.fx.setPointerOn(on);
  pointerHover = (x: number, y: number): void => this.fx.pointerHover(x, y);
  pointerLeave = (): void => this.fx.pointerLeave();
  effects = (): ViewEffects => this.fx.effects();
  get lasers(): readonly LaserTrail[] {
    return this.fx.lasers;
  }

  beginStroke(x: number, y: number, pressure = 1, touch = false, info?: InkInfo): boolean {
    if (this.state.tool === 'shape') return this.shapes.draw.begin(x, y, pressure);
    return this.strokeOwn.begin(x, y, pressure, touch, info);
  }

  moveStroke(x: number, y: number, mods: Mods = {}, time?: number): void {
    if (this.shapes.draw.active) this.shapes.draw.move(x, y, mods);
    else this.strokeOwn.move(x, y, time);
  }

  moveStrokeBatch(samples: readonly number[], mods: Mods = {}): void {
    // A shape follows the newest sample only.
    if (this.shapes.draw.active) {
      if (samples.length >= 3) this.shapes.draw.move(samples[samples.length - 3]!, samples[samples.length - 2]!, mods);
    } else this.strokeOwn.moveBatch(samples);
  }

  endStroke(): void {
    if (this.shapes.draw.active) this.shapes.draw.end();
    else this.strokeOwn.end();
  }

  abortStroke(): void {
    if (this.shapes.draw.active) this.shapes.draw.abort();
    else this.strokeOwn.abort();
  }

  // ---- the select tool (its own modules) ----

  pressSelect(x: number, y: number, o: { shift?: boolean; tol: number; rotGap?: number }): PressAnswer {
    // A second press on the same formula opens it on the board; a first one goes on as a press.
    if (this.math.pressMath(x, y, !!o.shift) === 'tap') return 'tap';
    return this.sel.gesture.press(x, y, o);
  }

  dragSelect(x: number, y: number, mods: Mods = {}): void {
    this.sel.gesture.drag(x, y, mods);
  }

  releaseSelect(): void {
    this.sel.gesture.release();
  }

  cancelGestures(): void {
    this.shapes.vertex.cancel();
    this.sel.gesture.cancel();
  }

  hoverCursor = (x: number, y: number, o: { tol: number; rotGap: number }): string => this.sel.gesture.hoverCursor(x, y, o);
  handleKinds = (objects: readonly BObject[]) => handleKinds(objects);
  selectAll = (): void => this.sel.commands.selectAll();
  clearSelection = (): void => this.sel.commands.clearSelection();
  deleteSelected = (): void => this.sel.commands.deleteSelected();
  nudge = (dx: number, dy: number): boolean => this.sel.commands.nudge(dx, dy);
  flushNudge = (): void => this.sel.commands.flushNudge();
  reorderSelection = (where: 'front' | 'back'): void => this.sel.commands.reorderSelection(where);
  toggleLockSelection = (): void => this.sel.commands.toggleLockSelection();
  restyleSelection = (patch: Restyle): boolean => this.sel.commands.restyleSelection(patch);
  copySelection = (): string | null => this.sel.clip.copySelection();
  cutSelection = (): string | null => this.sel.clip.cutSelection();
  clipMarker = (): string | null => this.sel.clip.clipMarker();
  pasteClip = (): boolean => this.sel.clip.pasteClip();
  duplicateSelection = (): void => this.sel.clip.duplicateSelection();
  pasteText = (text: string, html: string | null = null): void => this.sel.clip.pasteText(text, html);
  /** The selected objects of the viewed page, in z order. */
  selectedObjects = (): BObject[] => {
    const page = this.page(this.state.viewPageId);
    return page ? this.state.selection.map((id) => page.objects.get(id)).filter((o): o is BObject => !!o) : [];
  };
  /** The frame drawn around the selection: the drag's or the vertex preview's while one runs. */
  selectionFrameNow = (): Frame | null => {
    const v = this.shapes.vertex.preview();
    if (v) return selectionFrame([v]);
    return this.sel.gesture.dragFrame() ?? selectionFrame(this.selectedObjects());
  };
  /** The dragged or arrow-moved objects and their matrix. */
  xfPreview = (): DragPreview | null => this.sel.gesture.preview() ?? (this.sel.commands.nudgePreview() ? { ...this.sel.commands.nudgePreview()!, guides: [] } : null);
  marqueeRect = (): Rect | null => this.sel.gesture.marqueeRect();
  /** Whether a selection or vertex drag runs (the frame's handles hide). */
  selectDragging = (): boolean => this.shapes.vertex.dragging || this.sel.gesture.preview() !== null;
  /** Whether the viewer may move the object (the frame of others' objects shows no handles). */
  movableSelection = (): BObject[] => this.sel.gesture.movable();

  vertexHandles = (): number[] | null => this.shapes.vertex.handles();
  vertexDots = (): number[] | null => this.shapes.vertex.dots();
  vertexDragging = (): boolean => this.shapes.vertex.dragging;
  vertexPreview = (): BObject | null => this.shapes.vertex.preview();
  /** The assists' guides of the shape being drawn or the vertex being dragged. */
  shapeGuide = (): ShapeGuide | null => this.shapes.draw.shapeGuide() ?? this.shapes.vertex.guide();
  /** Objects the static layer leaves to the live one: the shape whose vertex is dragged, a dragged or arrow-moved selection. */
  staticSkip = (): ReadonlySet<string> => {
    const id = this.shapes.vertex.draggedId();
    const t = this.texts.box.edit;
    const drafted = this.texts.inbox.hiddenOn(this.state.viewPageId);
    const p = this.xfPreview();
    const m = this.math.skipped();
    if (!id && !t && drafted.length === 0 && !p && !m) return NO_SKIP;
    const out = new Set(drafted);
    // A formula edited in place is drawn by its editor.
    if (m) out.add(m);
    if (id) out.add(id);
    // The box being typed shows in the overlay.
    if (t && !t.fresh) out.add(t.id);
    if (p) for (const x of p.ids) out.add(x);
    return out;
  };

  // ---- formulas (their own module) ----

  setMathLevel = (level: MathUiLevel): void => this.math.setMathLevel(level);
  mathLevel = (): MathUiLevel | null => this.math.mathLevel();
  setMathContext = (input: MathCtxInput): void => this.math.setMathContext(input);
  typingNow = (): TypingContext => this.math.typingNow();
  mathFamily = (): Family => this.math.mathFamily();
  classMathFamily = (): Family => this.math.classMathFamily();
  mathGrade = (): number => this.math.mathGrade();
  warmMath = (): void => this.math.warmMath();
  tapMath = (x: number, y: number): 'new' | 'edit' | 'none' => this.math.tapMath(x, y);
  /** A press with the select tool on a formula: "tap" when it opened it on the board. */
  pressMath = (x: number, y: number, shift = false): 'tap' | null => this.math.pressMath(x, y, shift);
  editMathAt = (x: number, y: number): boolean => this.math.editMathAt(x, y);
  selectionIsMath = (): boolean => this.math.selectionIsMath();
  editSelectedMath = (): boolean => this.math.editSelectedMath();
  insertMathHere = (at?: number, end?: number): boolean => this.math.insertMathHere(at, end);
  editMathRunAt = (offset: number, caret: 'end' | 'start' | { x: number; y: number }): boolean => this.math.editMathRunAt(offset, caret);
  mathExec = (command: EditCommand): EditOutput | null => this.math.mathExec(command);
  mathUndoStep = (kind: 'undo' | 'redo'): EditOutput | null => this.math.mathUndoStep(kind);
  mathOutput = (): EditOutput | null => this.math.mathOutput();
  mathRejected = (): string | null => this.math.mathRejected();
  keepMathInPage = (w: number, h: number): void => this.math.keepMathInPage(w, h);
  mathAreaTaken = (rect: Rect): boolean => this.math.mathAreaTaken(rect);
  placeMath = (box: { w: number; h: number }, snap = 0): { x: number; y: number } | null => this.math.placeMath(box, snap);
  takenRects = (pageId: string, skip?: string): Rect[] => this.math.takenRects(pageId, skip);
  bgInk = (pageId: string): Rect[] => this.math.bgInk(pageId);
  freeMathProps = (pageId: string, id: string, props: BProps): BProps => this.math.freeMathProps(pageId, id, props);
  reseatFreshMath = (out: EditOutput): void => this.math.reseatFreshMath(out);
  inlineHost = () => this.math.inlineHost();
  placeInlineMath = (x: number, y: number, below?: number): void => this.math.placeInlineMath(x, y, below);
  leaveInlineMath = (side: 'before' | 'after'): void => this.math.leaveInlineMath(side);
  mathQuiet = (): boolean => this.math.mathQuiet();
  mathOpenBox = (): void => this.math.mathOpenBox();
  mathHold = (latex: string | null): void => this.math.mathHold(latex);
  pasteIntoMath = (text: string, html: string): boolean => this.math.pasteIntoMath(text, html);
  classifyPaste = (text: string, html: string): BRun[] | null => this.math.classifyPaste(text, html);
  runsOfPaste = (parts: readonly { kind: 'math' | 'text'; text: string }[], style: RunStyle): BRun[] => this.math.runsOfPaste(parts, style);
  finishMath = (onlyId?: string): void => this.math.finishMath(onlyId);
  cancelMath = (): void => this.math.cancelMath();
  restoreCancelledMath = (): boolean => this.math.restoreCancelledMath();
  deleteEditingMath = (): void => this.math.deleteEditingMath();
  noteMath = (kind: MathNoticeKind): void => this.math.noteMath(kind);
  undoNotedMath = (): void => this.math.undoNotedMath();
  mathUnsavedAct = (id: string, act: 'fix' | 'again' | 'drop'): void => this.math.mathUnsavedAct(id, act);
  historyOf = (s: Pick<EngineState, 'canUndo' | 'canRedo' | 'mathEdit'> = this.state): { canUndo: boolean; canRedo: boolean } => this.math.historyOf(s);

  // ---- text boxes (their own module) ----

  tapText = (x: number, y: number): 'new' | 'edit' | 'none' => {
    const m = this.math.textTapMath(x, y);
    return m === 'open' ? 'edit' : m === 'wait' ? 'none' : this.texts.box.tapText(x, y);
  };
  updateText = (content: readonly BRun[] | string): void => this.texts.box.updateText(content);
  setTextSel = (sel: [number, number] | null): void => this.texts.box.setTextSel(sel);
  shiftText = (dy: number): void => this.texts.box.shiftText(dy);
  setTextWraps = (id: string, read: (() => number[]) | null): void => this.texts.box.setTextWraps(id, read);
  finishText = (): void => {
    this.math.finishMath();
    this.texts.box.finishText();
  };
  toggleTextStyle = (which: 'bold' | 'italic'): boolean => this.texts.toggle(which);
  /** A text size: the open box's selection or whole box, the selected boxes, and the next new box. */
  setFontSize = (px: number): void => {
    this.texts.setFontSize(px);
    if (px > 0) this.math.restyle({ fontSize: px });
  };
  /** The open box as typed; it changes in place while typing. */
  get textEditing(): TextEdit | null {
    return this.texts.box.edit;
  }
  textStyle = (): TextStyleInfo | null => this.texts.style();
  textDrafts = (): TextDraftView[] => this.texts.inbox.onPage(this.state.viewPageId);

  eraseAt(x: number, y: number): EraseResult {
    return this.eraser.eraseAt(x, y);
  }

  endErase(): void {
    this.eraser.end();
  }

  /** The own stroke the live layer draws. */
  ownStroke(): LiveStroke | null {
    return this.shapes.draw.ownShape() ?? this.strokeOwn.ownStroke();
  }

  /** Others' strokes being drawn on the viewed page. */
  get live(): ReadonlyMap<string, LiveStroke> {
    return this.strokesLive.live;
  }

  cursors(): Cursor[] {
    return this.strokesLive.cursors(this.state.options.showAuthors, this.state.perm.stage);
  }

  private dropLive(pageId: string | null): void {
    this.strokesLive.drop(pageId, this.state.viewPageId);
    this.seams.dropLive(pageId);
  }

  // ---- life and observation ----

  bind(): void {
    if (this.disposed || this.bound) return;
    this.bound = true;
    this.unsubSync = this.sync.subscribe(() => {
      this.pass.run(false);
      this.view.refresh();
    });
    this.sync.attach({
      onOp: (d) => this.receive(d),
      onAck: (id, seq, canonical) => this.onAck(id, seq, canonical),
      onReject: (id, reason, n, op) => this.onReject(id, reason, n, op),
      onEphemeral: (f) => {
        this.strokesLive.receive(f);
        this.seams.liveStroke(f);
      },
      onViewProgress: (f) => this.seams.viewFrame(f),
      onStrokeCancel: (id) => {
        this.strokesLive.cancel(id);
        this.seams.strokeCancelled(id);
        this.emitDraw('live');
      },
      onPermChanged: (perm, canWrite, actor) => {
        if (actor) this.permActor = { uid: actor, at: this.now() };
        this.seams.permChanged(perm, canWrite, actor ?? '');
        this.view.refresh();
      },
      onLaser: (f) => this.seams.laser(f),
      onSpotlight: (f) => this.seams.spotlight(f),
      onPointer: (f) => this.seams.pointer(f),
      onTextDraft: (f) => this.seams.textDraft(f),
      onRtt: (ms) => {
        this.core.rtt(ms);
        this.seams.rtt(ms);
      },
      onReady: () => {
        this.view.reconnected();
        const v = this.slots.get(this.state.viewPageId);
        if (v && v.info.load === 'idle') void this.loadPage(v.info.id);
      },
    });
    void this.loadPage(this.state.viewPageId);
    this.pass.run(false);
    this.view.refresh();
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.unsubSync?.();
    this.unsubSync = null;
    this.pass.dispose();
    // Handlers stay attached to a sync that may outlive us: they answer nothing now.
    this.outbox.dispose();
    this.strokeOwn.dispose();
    this.strokesLive.dispose();
    this.core.dispose();
    this.eraser.dispose();
    this.view.dispose();
    this.fx.dispose();
    this.parts.dispose();
    this.math.dispose();
    this.sel.dispose();
    this.texts.dispose();
    this.subs.clear();
    this.drawSubs.clear();
    for (const fn of [...this.disposers]) fn();
    this.disposers.clear();
  }

  /** Runs fn when the engine is disposed (at once when it already is). */
  onDisposed(fn: () => void): () => void {
    if (this.disposed) {
      fn();
      return () => {};
    }
    this.disposers.add(fn);
    return () => void this.disposers.delete(fn);
  }

  /** The last channel drop after the first connection (local time), or null. */
  get lastDropAt(): number | null {
    return this.pass.lastDropAt;
  }

  isDisposed(): boolean {
    return this.disposed;
  }

  getState = (): EngineState => this.state;

  subscribe = (cb: () => void): (() => void) => {
    this.subs.add(cb);
    return () => this.subs.delete(cb);
  };

  subscribeDraw = (cb: DrawListener): (() => void) => {
    this.drawSubs.add(cb);
    return () => this.drawSubs.delete(cb);
  };

  // Names from the school can be any length; the board shows them in tags,
  // notices and menus, so they are cut here once.
  nameOf(uid: string): string {
    return clipText(this.o.nameOf?.(uid) ?? uid, PERSON_NAME_MAX);
  }

  staffLabel(uid: string): string {
    const label = this.o.staffLabel?.(uid);
    return label === undefined ? this.nameOf(uid) : clipText(label, TITLE_MAX);
  }

  get paletteColors(): Readonly<Record<string, string>> {
    return this.o.palette ?? {};
  }

  get chalkColors(): Readonly<Record<string, string>> {
    return this.o.chalkPalette ?? {};
  }

  private set(patch: Partial<EngineState>): void {
    if (this.disposed) return;
    const next = { ...this.state, ...patch, rev: this.state.rev + 1 };
    if (this.locked && 'canWrite' in patch) {
      this.wouldWrite = !!patch.canWrite;
      next.canWrite = false;
    }
    if ('selectedId' in patch && patch.selectedId === null && !('selection' in patch)) next.selection = [];
    if ('selection' in patch) next.selectedId = next.selection[0] ?? null;
    if (next.viewPageId !== this.state.viewPageId) {
      if (!('selection' in patch)) {
        next.selection = [];
        next.selectedId = null;
      }
      this.seams.cancelDrags();
      this.strokesLive?.drop(null, '');
    }
    const left = this.state.viewPageId;
    const prev0 = this.state;
    this.state = next;
    if (this.view && (next.perm !== prev0.perm || next.closed !== prev0.closed || next.viewLocked !== prev0.viewLocked)) this.view.refresh();
    if (next.viewPageId !== left) this.view?.pageChanged(left, next.viewPageId);
    const shown = next.viewPageId !== left ? this.slots.get(next.viewPageId)?.page : null;
    if (shown) this.seams.pageView(next.viewPageId, shown);
    if (next.canWrite && !prev0.canWrite) this.seams.writeBack();
    for (const cb of [...this.subs]) cb();
  }

  private emitDraw(layer: DrawLayer, obj?: BObject): void {
    if (layer === 'static' || layer === 'live') this.view?.repainted();
    for (const cb of [...this.drawSubs]) cb(layer, obj);
  }

  private notice(key: EngineNoticeKey, vars: Record<string, string | number> = {}): void {
    this.o.onNotice?.(this.notices.make(key, vars));
  }

  private publishStrip(): void {
    this.set({ pages: publishStrip(this.slots) });
  }

  // ---- pages ----

  page(id: string = this.state.viewPageId): PageState | null {
    return this.slots.get(id)?.page ?? null;
  }

  pageInfo(id: string) {
    return this.state.pages.find((p) => p.id === id) ?? null;
  }

  pagePosition(id: string): number {
    return positionOf(this.slots, id);
  }

  /** The locked background image of a page: its image-store key and where it comes from. */
  backgroundOf(id: string): { key: string; source: string | null; pdf: boolean } | null {
    const s = this.slots.get(id);
    return s?.bgKey ? { key: s.bgKey, source: s.bgSource, pdf: s.pdf } : null;
  }

  objectCount(id: string): number {
    return this.page(id)?.objects.size ?? 0;
  }

  /** Strokes count once however many pieces they were cut into; formula boxes do not count. */
  inkCount = (id: string): number => inkCountOf(this.page(id));
  mathOnPage = (id: string): { latex: string; text: string }[] => mathOf(this.page(id));
  hasContent = (): boolean => hasContentIn(this.slots);
  /** The newest assigned page when it lies after the page open now. */
  newestAssignedAhead = (): string | null => assignedAhead(this.slots, this.state.viewPageId);

  serverNowMs(): number {
    return this.now() + this.serverOffset;
  }

  /** A later staff list: who counts as staff for clears and name tags. */
  setStaffIds(ids: readonly string[]): void {
    const next = new Set(ids);
    if (next.size === this.staff.size && [...next].every((id) => this.staff.has(id))) return;
    this.staff = next;
    // Name tags leave staff out.
    this.emitDraw('static');
  }

  /** A later name for the leading teacher, used when a change's actor is not known. */
  setLeadLabel(label: string): void {
    this.lead = label;
  }

  syncServerClock(serverNow: number): void {
    this.serverOffset = serverNow - this.now();
  }

  setWorkDone(pageId: string, done: { atMs: number; late: boolean } | null): void {
    const s = this.slots.get(pageId);
    if (!s) return;
    if (done) {
      s.info.doneAtMs = done.atMs;
      s.info.doneLate = done.late;
    } else {
      delete s.info.doneAtMs;
      delete s.info.doneLate;
      this.doneNoticed.delete(pageId);
    }
    this.publishStrip();
  }

  drawing(): boolean {
    return this.drawingNow !== null;
  }

  /** A stroke, drag or marquee starts (a handle) or ends (null). */
  setDrawing(h: DrawingHandle | null): void {
    this.drawingNow = h;
    // A class view that arrived meanwhile waits for the gesture's end.
    this.view?.repainted();
    if (h === null && this.assignedWaiting !== null) {
      const id = this.assignedWaiting;
      this.assignedWaiting = null;
      this.openAssigned(id);
    }
  }

  private endDrawing(commit: boolean, onlyOtherThan?: string): void {
    const h = this.drawingNow;
    if (!h || (onlyOtherThan !== undefined && h.pageId === onlyOtherThan)) return;
    this.drawingNow = null;
    h.end(commit);
  }

  private ownersOf(pageId: string): Map<string, string> {
    let m = this.owners.get(pageId);
    if (!m) this.owners.set(pageId, (m = new Map()));
    return m;
  }

  ownerOf(pageId: string, objectId: string): string | undefined {
    return this.owners.get(pageId)?.get(objectId);
  }

  async loadPage(id: string): Promise<void> {
    const slot = this.slots.get(id);
    if (!slot || this.disposed || slot.info.load === 'loading' || slot.info.load === 'ready') return;
    slot.info.load = 'loading';
    slot.buffer = [];
    this.publishStrip();
    try {
      const page = await fetchPage(
        {
          loadSnapshot: (p) => this.sync.loadSnapshot(p),
          loadOps: (since, limit, p) => this.sync.loadOps(since, limit, p),
          now: this.now,
          noteOwner: (p, obj, uid) => this.ownersOf(p).set(obj, uid),
          noteApplied: (p, op, uid) => {
            if (op.kind.case === 'addObject' && op.kind.value.object) this.ownersOf(p).set(op.kind.value.object.id, addOwnerOf(op, uid));
          },
          noteChange: (p, page, change, seq) => this.parts.caughtUp(p, page, change, seq),
        },
        id,
        { bgKey: slot.bgKey, background: slot.info.background },
      );
      if (!this.stillLoading(id, slot)) return;
      if (id === this.state.viewPageId) {
        await boundedWait(this.seams.images(id, page), this.o.pageImageWaitMs ?? PAGE_IMAGE_WAIT_MS, this.timers);
        if (!this.stillLoading(id, slot)) return;
      }
      slot.page = page;
      const held = slot.buffer;
      slot.buffer = [];
      slot.info.load = 'ready';
      for (const d of held) this.receivePage(slot, d);
      this.pageOps.takePending(slot, this.sync.pendingOf(id), this.sync.getState().lastSeq);
      this.publishStrip();
      if (id === this.state.viewPageId) {
        this.seams.pageView(id, page);
        this.emitDraw('static');
      }
      this.seams.thumbnail(id);
    } catch {
      if (!this.stillLoading(id, slot)) return;
      slot.info.load = 'error';
      slot.buffer = [];
      slot.page = null;
      this.publishStrip();
    }
  }

  private stillLoading(id: string, slot: PageSlot): boolean {
    return !this.disposed && this.slots.get(id) === slot && slot.info.load === 'loading';
  }

  /** A loaded page read again from the server (after a restore gone wrong, for one). */
  reloadPage(id: string): Promise<void> {
    const slot = this.slots.get(id);
    if (!slot || slot.info.load !== 'ready') return Promise.resolve();
    slot.info.load = 'idle';
    slot.page = null;
    this.parts.teacher.pageReloaded(id);
    return this.loadPage(id);
  }

  retryPage(): void {
    const slot = this.slots.get(this.state.viewPageId);
    if (!slot || slot.info.load !== 'error') return;
    slot.info.load = 'idle';
    void this.loadPage(slot.info.id);
  }

  /** Shows a page on this machine; a leader on a live shared board takes the class along. */
  goToPage(id: string): void {
    this.parts.pages.goPage(id);
  }

  /** An own page at idx, inserted here at once and sent; its AddPage op id, "" when nothing went out. */
  insertPage(id: string, idx: number, background?: Background): string {
    return this.parts.pages.insertPage(id, idx, background).opId;
  }

  // ---- sending ----

  send(op: Op, revert?: () => void, baseSeq?: number): string {
    return this.outbox.send(op, revert, baseSeq);
  }

  sendAndWait(op: Op, revert?: () => void, withinMs?: number): Promise<number> {
    return this.outbox.sendAndWait(op, revert, withinMs).done;
  }

  mayTouch(id: string, pageId: string = this.state.viewPageId): boolean {
    return mayTouch(this.state.leads, this.viewer.id, this.ownerOf(pageId, id));
  }

  /** Where drawing commands may draw now; a done work page says so once. */
  writable(): boolean {
    const s = this.state;
    const slot = this.slots.get(s.viewPageId);
    if (!s.canWrite || !slot || slot.info.load !== 'ready' || slot.info.deleted) return false;
    if (!s.leads && this.kind === 'board' && s.viewPageId !== s.currentPageId) return false;
    if (this.kind === 'workspace' && this.owner && !this.viewer.isTeacher && slot.info.doneAtMs !== undefined) {
      if (!this.doneNoticed.has(slot.info.id)) {
        this.doneNoticed.add(slot.info.id);
        this.notice('wsDoneLocked');
      }
      return false;
    }
    return true;
  }

  /** The one path for new objects: stored here with the viewer as owner, drawn, sent. */
  addObject(pageId: string, obj: BObject, o: { baseSeq?: number; owner?: string; noUndo?: boolean } = {}): string {
    const page = this.slots.get(pageId)?.page;
    if (!page || this.state.closed) return '';
    setObject(page, obj);
    this.ownersOf(pageId).set(obj.id, o.owner ?? this.viewer.id);
    this.parts.noteAdded(obj.id);
    this.drawAdded(pageId, page, obj);
    this.seams.thumbnail(pageId);
    this.set({});
    const revert = () => {
      const p = this.slots.get(pageId)?.page;
      if (!p || !p.objects.has(obj.id)) return;
      applyToPage(p, ops.delete(pageId, obj.id), this.viewer.id);
      if (pageId === this.state.viewPageId) this.emitDraw('static');
      this.set({});
    };
    const id = this.outbox.send(ops.addObject(pageId, obj, o.owner), revert, o.baseSeq);
    if (id && !o.noUndo) this.seams.undoAdd(pageId, obj);
    return id;
  }

  /** Moves objects here at once and sends the move; until its echo the move is replayed over incoming changes. */
  transformObjects(pageId: string, ids: readonly string[], xf: IntXf, refused?: () => void): string {
    const page = this.slots.get(pageId)?.page;
    if (!page || ids.length === 0) return '';
    const op = ops.transformObjects(pageId, ids, xf);
    const own: OwnTransform = { pageId, ids: [...ids], xf, base: new Map() };
    for (const id of ids) {
      const o = page.objects.get(id);
      if (o) own.base!.set(id, o);
    }
    applyToPage(page, op, this.viewer.id);
    if (pageId === this.state.viewPageId) this.emitDraw('static');
    const id = this.outbox.send(op, () => {
      const p = this.slots.get(pageId)?.page;
      if (p) rejectedMove(p, own, (oid) => this.outbox.transformsAfter(own, oid));
      refused?.();
      if (pageId === this.state.viewPageId) this.emitDraw('static');
      this.set({});
    });
    if (id) this.outbox.transforms.set(id, own);
    return id;
  }

  private drawAdded(pageId: string, page: PageState, obj: BObject): void {
    if (pageId !== this.state.viewPageId) return;
    const layer = addedLayer(page, obj, this.drawingNow?.kind === 'drag');
    this.emitDraw(layer, layer === 'static' ? undefined : obj);
  }

  // ---- settling ----

  private onAck(id: string, seq: number, canonical: Op | null): void {
    if (this.disposed) return;
    const pageChange = this.outbox.pageChanges.has(id);
    this.outbox.ack(id, seq);
    // A flip of another teacher held back while ours was waiting wins when it came later.
    const flip = this.heldFlip;
    if (pageChange && this.outbox.pageChanges.size === 0) {
      this.heldFlip = null;
      if (flip && flip.seq > seq && isLive(this.slots, flip.pageId)) this.changeCurrent(flip.pageId, !this.state.closed && !this.state.browsing);
    }
    if (canonical?.kind.case === 'addObject') {
      const c = canonical.kind.value.object;
      const page = this.slots.get(canonical.pageId)?.page;
      const obj = c && page?.objects.get(c.id);
      if (page && obj && c.zKey && obj.zKey !== c.zKey) {
        setObject(page, { ...obj, zKey: c.zKey });
        if (canonical.pageId === this.state.viewPageId) this.emitDraw('static');
      }
    }
  }

  private onReject(id: string, reason: RejectReason, n: number, op: Op | null): void {
    if (this.disposed) return;
    this.outbox.reject(id, reason);
    this.outbox.localPages.delete(id);
    this.emitDraw('static');
    if (reason === RejectReason.BOARD_CLOSED && !this.state.closed) this.closeBoard();
    this.seams.rejected(reason, op, n);
  }

  private closeBoard(): void {
    this.dropLive(null);
    if (this.kind === 'workspace') this.endDrawing(true);
    this.set({ closed: true, canWrite: false, canLaser: false });
  }

  // ---- receiving ----

  private receive(d: OpDelivery): void {
    if (this.disposed) return;
    const op = d.op;
    const k = op.kind;
    if (k.case === 'addObject' || k.case === 'setProps' || k.case === 'delete') {
      const id = k.case === 'addObject' ? (k.value.object?.id ?? '') : k.value.id;
      if (id) this.seams.settleDrafts(id);
    }
    if (k.case === 'clearPage') {
      const list = this.clears.get(op.pageId) ?? [];
      list.push({ seq: d.seq, online: this.sync.getState().status === 'online' });
      if (list.length > CLEARS_KEPT) list.shift();
      this.clears.set(op.pageId, list);
    }
    if (this.board.handle(d)) return;
    const slot = this.slots.get(op.pageId);
    if (!slot) return;
    if (slot.info.load === 'loading') {
      slot.buffer.push(d);
      return;
    }
    if (slot.info.load !== 'ready') return;
    this.receivePage(slot, d);
  }

  /** Live frames of a stroke already committed are ignored. */
  isCommitted(id: string): boolean {
    return this.pageOps.isCommitted(id);
  }

  /** Pieces the eraser cut again before their Delete went out: their add's echo does not bring them back. */
  get cutPieces(): Set<string> {
    return this.pageOps.cut;
  }

  private receivePage(slot: PageSlot, d: OpDelivery): void {
    this.pageOps.receive(slot, d);
  }

  /** The current page moves; with `follow` the view goes along. */
  private changeCurrent(target: string, follow: boolean): boolean {
    const s = this.state;
    if (target === s.currentPageId && (!follow || target === s.viewPageId)) return false;
    this.endDrawing(true, target);
    if (this.kind === 'board' && !this.viewer.isTeacher) this.seams.keepUndoOf(target);
    if (follow && target !== s.viewPageId) {
      this.math.dropMath();
      this.seams.closeEdits();
      this.set({ currentPageId: target, viewPageId: target, selection: [] });
      void this.loadPage(target);
    } else {
      this.set({ currentPageId: target });
    }
    return follow;
  }

  private pageDeleted(id: string, neighbour: string | null): void {
    this.dropLive(id);
    this.parts.undo.dropPage(id);
    const s = this.state;
    const patch: Partial<EngineState> = {};
    if (s.currentPageId === id) patch.currentPageId = neighbour ?? '';
    if (s.viewPageId === id) {
      patch.viewPageId = neighbour ?? '';
      patch.selection = [];
      this.math.dropMath();
      this.seams.closeEdits();
      if (!s.leads && this.drawingNow?.pageId === id) {
        this.endDrawing(false);
        this.notice('bPageDeleted');
      }
    }
    this.set({ ...patch, pages: publishStrip(this.slots) });
    if (patch.viewPageId) void this.loadPage(patch.viewPageId);
  }

  private pageAdded(id: string, byOther: boolean): void {
    const info = this.slots.get(id)?.info;
    if (!info) return;
    if (byOther && info.assigned && this.kind === 'workspace' && this.owner) {
      this.o.onAssigned?.({ pageId: id, title: info.title ?? '' });
      if (this.drawingNow) this.assignedWaiting = id;
      else this.openAssigned(id);
    } else if (id === this.state.viewPageId) {
      this.emitDraw('static');
    }
  }

  private openAssigned(id: string): void {
    if (this.state.closed || !isLive(this.slots, id) || this.state.viewPageId === id) return;
    this.seams.closeEdits();
    this.set({ viewPageId: id, currentPageId: this.owner ? id : this.state.currentPageId });
    void this.loadPage(id);
  }

  // ---- tools ----

  setTool(tool: Tool): boolean {
    const s = this.state;
    if (!toolAllowed(tool, { leads: s.leads, canLaser: s.canLaser, mathReady: s.mathOn })) return false;
    if (tool !== s.tool) this.seams.closeEdits();
    if (s.tool === 'laser' && tool !== 'laser') this.seams.dropOwnLaser();
    if (tool === 'select' && !s.leads) this.seams.resolveOwners(s.viewPageId);
    if (tool !== 'select') this.seams.cancelDrags();
    this.set({ tool, ...(tool === 'select' ? {} : { selection: [] }) });
    return true;
  }

  pickTool(tool: Tool): boolean {
    if (tool !== 'math') return this.setTool(tool);
    // Inside a text box the formula goes in at the caret and the tool stays.
    if (this.math.pickMath()) return true;
    if (!this.setTool('math')) {
      // The module not in yet (the F key): it is asked for, and a later press takes the tool.
      if (!this.state.mathOn) this.math.warmMath();
      return false;
    }
    if (!this.state.mathEdit) this.math.insertMathHere();
    return true;
  }

  setShape(shape: ShapeKind): void {
    this.seams.closeEdits();
    this.set(shapePatch(shape));
  }

  setSides(n: number): void {
    this.set(sidesPatch(n));
  }

  inkPicked(): Readonly<InkPicked> {
    return { ...this.picked };
  }

  setColor(ink: string): boolean {
    const r = colorPatch(this.state, ink);
    if (!r) return false;
    this.picked[r.picked] = true;
    this.set(r.patch);
    if (r.picked === 'color') this.seams.restyle({ color: ink });
    return true;
  }

  setHighlightColor(ink: string): boolean {
    const p = highlightPatch(ink);
    if (!p) return false;
    this.picked.hlColor = true;
    this.set(p);
    return true;
  }

  setSize(size: string): boolean {
    const p = sizePatch(size);
    if (!p) return false;
    this.picked.size = true;
    this.set(p);
    this.seams.restyle({ size });
    return true;
  }

  setDashed(on: boolean): void {
    this.set({ dashed: on });
    this.seams.restyle({ dashed: on });
  }
}
