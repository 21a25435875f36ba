// The engine's class-view section: which role this machine plays, the
// teacher's lock, the stored view of each page, what goes out and what
// comes in, the zoom gestures, fit-width and arrival placement, the page
// keys, and showing a student's work. The view itself (clamping, easing,
// follow and free, send timing) is the board core's, through BoardView.

import { create } from '@bufbuild/protobuf';
import { PageViewSchema, type Op } from '../../generated/moravine/collab/v1/op_pb';
import type { ViewProgress } from '../../generated/moravine/collab/v1/sync_pb';
import { CoreRuntime } from '../core/bridge';
import { currentCoreRuntime } from '../core/current';
import { bottomY, fitWidthView, isFitWidth, opensFitWidth } from '../fitwidth/fitwidth';
import { pageKeyStep } from '../fitwidth/page-keys';
import { ops } from '../model/ops';
import type { ShowcaseCmd } from '../model/types';
import type { PageState } from '../model/types';
import { u64 } from '../model/units';
import type { BoardSync, OpDelivery } from '../sync/board-sync';
import { BoardView } from '../view/board-view';
import {
  FIT_VIEW,
  NO_ZOOM_LIMIT,
  PAGE_H,
  PAGE_W,
  sameView,
  sameViewUi,
  type CoreView,
  type ViewRole,
  type ViewUi,
  type WireView,
} from '../view/types';
import type { EngineNoticeKey } from './notices';
import { isLive, strip, type Slots } from './pages';
import type { DrawingHandle } from './seams';
import type { BoardKind, DrawLayer, EngineOptions, EngineState, EngineTimers, Viewer } from './types';

export interface ClassViewHost {
  o: EngineOptions;
  kind: BoardKind;
  viewer: Viewer;
  owner: boolean;
  timers: EngineTimers;
  sync: BoardSync;
  slots: Slots;
  state(): EngineState;
  set(patch: Partial<EngineState>): void;
  notice(key: EngineNoticeKey, vars?: Record<string, string | number>): void;
  emitDraw(layer: DrawLayer): void;
  loadPage(id: string): Promise<void>;
  drawing(): DrawingHandle | null;
  /** A page turn as the page commands make it (a leader's takes the class along). */
  goPage(id: string): void;
  /** Width over height of the page's background once known. */
  bgRatio(pageId: string): number | undefined;
  /** The page's background has arrived (or failed, or there is none). */
  bgLoaded(pageId: string): boolean;
  requestBg(pageId: string): void;
  /** A queued op with its revert. */
  send(op: Op, revert?: () => void): string;
}

/** A finger position as the input layer gives it, {u, v} or a pair. */
export type FracPair = { u: number; v: number } | [number, number];
const pairOf = (p: FracPair): [number, number] => (Array.isArray(p) ? p : [p.u, p.v]);

interface Arrival {
  pageId: string;
  fit: boolean;
  bottom: boolean;
}

/** The role of this machine on this board now. */
export function viewRoleOf(s: Pick<EngineState, 'closed' | 'kind' | 'perm'>, viewer: Viewer, owner: boolean): ViewRole {
  if (s.closed) return 'solo';
  if (s.kind === 'board') return viewer.isTeacher ? 'controller' : 'follower';
  if (s.kind === 'workspace' && s.perm.showcase && !owner) return viewer.isTeacher ? 'controller' : 'follower';
  return 'solo';
}

const wireOfPage = (p: PageState | null | undefined): WireView | null => (p?.view && p.view.zoom ? { ...p.view } : null);

export class ClassView {
  readonly view: BoardView;
  private pixelScale = 1;
  private lift = 0;
  private readonly ownViews = new Map<string, CoreView>();
  private arrival: Arrival | null = null;
  private placing = false;
  private material = false;
  private fitPref = true;
  private pinnedTo: string | null = null;
  private wasReady = false;

  constructor(private readonly h: ClassViewHost) {
    const rt = h.o.viewCore;
    const runtime =
      rt === false ? () => null : rt instanceof CoreRuntime ? () => rt : h.o.core instanceof CoreRuntime ? () => h.o.core as CoreRuntime : currentCoreRuntime;
    const mono = h.o.now ?? (() => performance.now());
    const raf = typeof requestAnimationFrame === 'function' ? requestAnimationFrame : undefined;
    this.view = new BoardView(
      {
        now: mono,
        wall: () => Date.now(),
        pageId: () => h.state().viewPageId,
        sendLive: (pageId, view, sentMs) => void h.sync.sendView({ pageId, view: create(PageViewSchema, view), sentMs: u64(sentMs) }),
        sendCommit: (pageId, view, sentMs) => this.commit(pageId, view, sentMs),
        changed: () => this.changed(),
        lockedHint: () => h.notice('bViewLockedHint'),
        timers: h.timers,
        ...(raf ? { frame: (fn: () => void) => raf(() => fn()), cancelFrame: (id: unknown) => cancelAnimationFrame(id as number) } : {}),
      },
      runtime,
    );
  }

  // ---- reading ----

  get display(): CoreView {
    return this.view.display;
  }

  get unitsPerPx(): number {
    return this.pixelScale / this.view.display.zoom;
  }

  setPixelScale(unitsPerCssPx: number): void {
    if (Number.isFinite(unitsPerCssPx) && unitsPerCssPx > 0) this.pixelScale = unitsPerCssPx;
  }

  /** The visible area in board units. */
  visibleArea(): { x: number; y: number; w: number; h: number } {
    const d = this.view.display;
    return { x: d.x, y: d.y, w: PAGE_W / d.zoom, h: PAGE_H / d.zoom };
  }

  pinned(): boolean {
    return this.pinnedTo !== null;
  }

  get fitWidthMode(): boolean {
    return this.material && this.fitPref;
  }

  get mathLift(): number {
    return this.lift;
  }

  // ---- life ----

  /** After every sync pass and permission change: role, lock, and the core once it is there. */
  refresh(): void {
    const s = this.h.state();
    const ready = this.view.start();
    this.view.setRole(viewRoleOf(s, this.h.viewer, this.h.owner));
    this.view.lock(s.viewLocked);
    if (ready && !this.wasReady) {
      this.wasReady = true;
      this.view.page(this.stored(s.viewPageId));
      this.changed();
      if (this.h.kind === 'group') this.requestArrival(s.viewPageId, { fit: this.fitPref });
      else this.settle();
    }
  }

  /** The viewed page changed: the page left keeps this machine's view (a group board's own). */
  pageChanged(left: string, next: string): void {
    if (left === next) return;
    if (this.groupSolo() && left) this.ownViews.set(left, { ...this.view.state.display });
    if (this.arrival && this.arrival.pageId !== next) this.arrival = null;
    this.view.page(this.stored(next));
    // A leader's turn on a material tab, and every turn of a group board, opens per the fit preference.
    if ((this.material && this.h.state().leads) || this.h.kind === 'group') this.requestArrival(next, { fit: this.fitPref });
    else this.settle();
  }

  /** A page finished loading while viewed: its stored view again, and the arrival. */
  pageLoaded(pageId: string): void {
    if (pageId !== this.h.state().viewPageId) return;
    this.view.page(this.stored(pageId));
    this.settle();
  }

  /** A committed SetView applied to a page (the own echo too: two controllers meet on the later op). */
  viewCommitted(pageId: string, page: PageState, d: OpDelivery): void {
    if (pageId !== this.h.state().viewPageId) return;
    const k = d.op.kind;
    const sent = k.case === 'setView' ? Number(k.value.sentMs) : 0;
    this.view.remote(wireOfPage(page) ?? { x: 0, y: 0, zoom: 1000 }, d.uid, sent, true);
  }

  viewFrame(f: ViewProgress): void {
    if (f.uid === this.h.viewer.id || f.pageId !== this.h.state().viewPageId || !f.view) return;
    this.view.remote({ x: f.view.x, y: f.view.y, zoom: f.view.zoom }, f.uid, Number(f.sentMs), false);
  }

  reconnected(): void {
    this.view.reconnected();
  }

  /** Repaints tell whether an own stroke, drag or marquee holds the view; a waiting arrival is tried again. */
  repainted(): void {
    // A core loaded after the board opened is taken up here.
    if (!this.wasReady) this.refresh();
    this.view.hold(this.h.drawing() !== null);
    if (this.arrival) this.settle();
  }

  dispose(): void {
    this.view.dispose();
  }

  // ---- gestures ----

  zoomAt(u: number, v: number, factor: number): void {
    this.view.input({ kind: 'zoomAt', u, v, factor });
  }

  panBy(du: number, dv: number): void {
    this.view.input({ kind: 'pan', du, dv });
  }

  zoomStep(dir: 1 | -1, u = 0.5, v = 0.5): void {
    if (this.view.input({ kind: 'step', dir, u, v }) === 'applied') this.view.gestureEnd();
  }

  pinch(start: CoreView, a0: FracPair, b0: FracPair, a1: FracPair, b1: FracPair): void {
    this.view.input({ kind: 'pinch', start, a0: pairOf(a0), b0: pairOf(b0), a1: pairOf(a1), b1: pairOf(b1) });
  }

  /** A view of the current zoom centred on a board point (the mini map). */
  centerAt(bx: number, by: number): void {
    const z = this.view.state.display.zoom;
    this.setOnce({ x: bx - PAGE_W / z / 2, y: by - PAGE_H / z / 2, zoom: z });
  }

  viewGestureEnd(): void {
    this.view.gestureEnd();
  }

  followTeacher(): void {
    this.view.back();
  }

  zoomFit(): void {
    this.fitPref = false;
    this.setOnce({ ...FIT_VIEW });
  }

  zoomFitWidth(): void {
    this.fitPref = true;
    const fit = this.fitWidthView();
    if (fit) this.setOnce(fit);
  }

  setMathLift(units: number): void {
    this.view.setLift(units);
    this.lift = this.view.lifted;
  }

  // ---- fit width and arrival ----

  private ratio(pageId: string): number | undefined {
    return this.h.slots.get(pageId)?.info.ratio ?? this.h.bgRatio(pageId);
  }

  fitWidthView(): CoreView | null {
    const r = this.ratio(this.h.state().viewPageId);
    return r ? fitWidthView(r, 1) : null;
  }

  /** The fit-width view a tall page opens with; none once its background is known not to be portrait. */
  arrivalFitView(): CoreView | null {
    const id = this.h.state().viewPageId;
    const r = this.ratio(id);
    if (r !== undefined && this.h.bgLoaded(id) && !opensFitWidth(r, 1)) return null;
    return r ? fitWidthView(r, 1) : null;
  }

  isFitWidth(): boolean {
    return isFitWidth(this.view.state.display, this.fitWidthView());
  }

  /** A material tab opens tall pages fit to width. */
  setMaterialView(on: boolean): void {
    if (on === this.material) return;
    this.material = on;
    if (on) this.requestArrival(this.h.state().viewPageId, { fit: this.fitPref });
  }

  requestArrival(pageId: string, o: { fit?: boolean; bottom?: boolean }): void {
    if (!pageId) return;
    this.arrival = { pageId, fit: !!o.fit, bottom: !!o.bottom };
    this.settle();
  }

  private settle(): void {
    const a = this.arrival;
    if (!a) return;
    const s = this.h.state();
    if (a.pageId !== s.viewPageId) return;
    const slot = this.h.slots.get(a.pageId);
    if (!slot || slot.info.load !== 'ready' || !this.view.state.ready) return;
    const role = this.view.state.role;
    if (role !== 'controller' && !this.groupSolo()) {
      this.arrival = null;
      return;
    }
    let target: CoreView | null = null;
    if (this.stored(a.pageId) !== null) {
      this.arrival = null;
      return;
    }
    const display = this.view.state.display;
    if (a.fit) {
      if (this.ratio(a.pageId) === undefined && !this.h.bgLoaded(a.pageId)) {
        // The background decides; it is asked for and the arrival waits.
        this.h.requestBg(a.pageId);
        return;
      }
      target = this.arrivalFitView();
    }
    if (a.bottom) {
      const base = target ?? display;
      target = { x: base.x, y: bottomY(base.zoom), zoom: base.zoom };
    }
    this.arrival = null;
    if (!target || sameView(target, display)) return;
    this.placing = true;
    try {
      this.setOnce(target);
    } finally {
      this.placing = false;
    }
  }

  private setOnce(view: CoreView): void {
    if (this.view.input({ kind: 'set', view }) === 'applied') this.view.gestureEnd();
  }

  // ---- page keys ----

  /** Leaders on material tabs and boards: scroll a zoomed page, else turn it. */
  pageKey(key: string): boolean {
    const s = this.h.state();
    if (!s.leads) return false;
    const step = pageKeyStep(key, this.view.state.display);
    if (!step) return false;
    if (step.kind === 'scroll') {
      this.setOnce(step.view);
      return true;
    }
    const live = strip(this.h.slots);
    const at = live.findIndex((p) => p.id === s.viewPageId);
    const next = live[at + step.dir];
    if (at < 0 || !next) return true;
    this.h.goPage(next.id);
    if (step.atBottom) this.requestArrival(next.id, { bottom: true, fit: this.fitWidthMode });
    return true;
  }

  // ---- the teacher's commands ----

  setViewLocked(locked: boolean): void {
    const s = this.h.state();
    if (this.h.kind !== 'board' || !this.h.viewer.isTeacher || s.viewLocked === locked) return;
    const before = s.viewLocked;
    this.h.set({ viewLocked: locked });
    this.view.lock(locked);
    this.h.send(ops.setViewLock(locked), () => {
      this.h.set({ viewLocked: before });
      this.view.lock(before);
    });
  }

  /** Only while online: a late showcase would surprise the class. */
  setShowcase(cmd: ShowcaseCmd | null): boolean {
    if (this.h.kind !== 'board' || !this.h.viewer.isTeacher || this.h.sync.getState().status !== 'online') return false;
    return this.h.send(ops.setShowcase(cmd)) !== '';
  }

  /** A watcher of a shown work is pinned to the page the teacher shows. */
  showPage(pageId: string): void {
    if (!isLive(this.h.slots, pageId)) return;
    this.pinnedTo = pageId;
    const s = this.h.state();
    if (s.viewPageId === pageId) return;
    this.h.set({ viewPageId: pageId, selection: [] });
    void this.h.loadPage(pageId);
  }

  // ---- inside ----

  private groupSolo(): boolean {
    return this.h.kind === 'group' && this.view.state.role === 'solo' && this.view.state.ready;
  }

  private stored(pageId: string): WireView | null {
    if (this.groupSolo()) {
      const own = this.ownViews.get(pageId);
      if (own) return { x: Math.round(own.x * 10), y: Math.round(own.y * 10), zoom: Math.round(own.zoom * 1000) };
    }
    return wireOfPage(this.h.slots.get(pageId)?.page);
  }

  private commit(pageId: string, view: WireView, sentMs: number): void {
    // The teacher framed the page personally: the arrival placement is off.
    if (!this.placing && this.arrival?.pageId === pageId) this.arrival = null;
    const page = this.h.slots.get(pageId)?.page;
    if (page) page.view = { ...view };
    if (this.h.sync.sendEphemeral(ops.setView(pageId, view, sentMs)) === null) this.view.markOffline();
  }

  private changed(): void {
    const st = this.view.state;
    const ui: ViewUi = {
      ready: st.ready,
      role: st.role,
      mode: st.mode,
      locked: st.locked,
      away: st.away,
      zoomed: st.display.zoom > NO_ZOOM_LIMIT,
    };
    if (!sameViewUi(ui, this.h.state().viewUi)) this.h.set({ viewUi: ui });
    this.h.emitDraw('view');
  }
}
