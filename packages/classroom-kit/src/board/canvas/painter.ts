// Drives the two 2D layers of a board canvas from the engine's draw
// notifications: notes gathered between animation frames become one paint
// per frame, outside React. With a GPU renderer drawing, the 2D live layer
// keeps only the chrome.

import { FrameTimes } from '../render/frame-times';
import type { AuthorTag } from '../writers/writers';
import type { LiveStroke } from '../engine/own-stroke';
import type { DrawListener } from '../engine/types';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import type { BObject, PageState } from '../model/types';
import { withRuns } from '../model/runs';
import type { Drawable } from '../render/objects';
import { CHALK_INK_FALLBACK, INK_FALLBACK, readAccent, readChalkPalette, readPalette, readPrimary, type InkPalette } from '../render/colors';
import type { BoardImage, DrawContext, ImageLookup } from '../render/context';
import { paintedFacesPending } from '../render/faces';
import { paintLiveLayer, type LiveItems } from '../render/live-layer';
import { pageContext } from '../render/page';
import type { LaserTrail, Spot } from '../render/markers';
import { PaintSchedule } from '../render/schedule';
import { drawShapeGuide, VI_GUIDE_WORDS, type GuideWords } from '../render/shape-guide';
import type { ShapeGuide } from '../engine/shape-guide';
import { typedRuns, type TypedBox } from '../engine/text-drafts';
import { fitCanvasPx, type PixelBox } from '../render/sizing';
import type { CacheCanvas, View } from '../viewcache/cache';
import { FIT } from './coords';
import { StaticLayer, type StaticPaint } from './static-layer';
import { selectItems, type SelectPaintPort } from './select-chrome';

/** What the painter reads from the engine; the view and effects come with the class view. */
export interface PaintEngine {
  getState(): { viewPageId: string };
  page(id?: string): PageState | null;
  subscribeDraw(cb: DrawListener): () => void;
  ownStroke(): LiveStroke | null;
  readonly live: ReadonlyMap<string, LiveStroke>;
  imageLookup(key: string): unknown;
  highlightedObjects?(): string[];
  /** Objects the live layer paints instead (a dragged selection, a box being edited). */
  staticSkip?(): ReadonlySet<string>;
  authorTags?(): AuthorTag[];
  /** Others' named cursors on a group board; none elsewhere. */
  liveCursors?(): readonly { x: number; y: number; name: string }[];
  effects?(): PaintEffects;
  readonly viewer?: { id: string; isTeacher?: boolean };
  /** The assists' guides while a shape is drawn or a vertex dragged. */
  shapeGuide?(): ShapeGuide | null;
  /** The shape whose vertex is dragged, as it would be now. */
  vertexPreview?(): BObject | null;
  /** Round vertex dots of the selected line, arrow or polygon, board units. */
  vertexDots?(): number[] | null;
  readonly display?: View | null;
  /** Others' text drafts on the viewed page. */
  textDrafts?(): readonly DraftLike[];
}

/** A received text draft as the live layer paints it. */
export interface DraftLike extends TypedBox {
  name: string;
  rotation: number;
  ended: boolean;
}

/** A draft as a text object the painter draws. */
export function draftDrawable(d: DraftLike): { text: Drawable; name: string; ended: boolean } {
  const props = withRuns({ points: [d.x, d.y], ...(d.rotation ? { rotation: d.rotation } : {}) }, typedRuns(d), d);
  return { text: { id: d.id, type: ObjectType.TEXT, props }, name: d.name, ended: d.ended };
}

/** The painter's engine with the select tool's parts. */
type PaintAll = PaintEngine & Partial<Omit<SelectPaintPort, 'getState'>>;

/** The class view's pointing marks of the viewed page. */
export interface PaintEffects {
  lasers?: readonly { uid?: string; name?: string; pts: readonly { x: number; y: number; t: number }[] }[];
  spots?: readonly Spot[];
  pointers?: readonly { x: number; y: number; name?: string }[];
  now?: number;
}

/** Laser trails as the painter draws them; others' trails carry their name. */
export function lasersOf(fx: PaintEffects, viewerId: string | undefined): LaserTrail[] {
  return (fx.lasers ?? []).map((l) => ({
    points: l.pts.map((p) => ({ x: p.x, y: p.y, time: p.t })),
    name: l.uid && l.uid !== viewerId ? l.name : undefined,
  }));
}

/**
 * The live layer is painted straight from a pointer move again no sooner
 * than this after the last time, nor sooner than four times that paint
 * took: the moves in between wait for the frame, so a fast pointer paints a
 * few times a frame at most and painting takes at most a quarter of the time.
 */
export const LIVE_NOW_GAP_MS = 4;
const LIVE_NOW_SHARE = 4;

export interface FrameEnv {
  requestFrame(fn: () => void): unknown;
  cancelFrame(h: unknown): void;
  now(): number;
  dpr(): number;
  reducedMotion(): boolean;
}

export function browserFrameEnv(): FrameEnv {
  const g = globalThis as { requestAnimationFrame?: (fn: () => void) => number; cancelAnimationFrame?: (h: number) => void };
  let motion: MediaQueryList | null | undefined;
  return {
    requestFrame: (fn) => (g.requestAnimationFrame ? g.requestAnimationFrame(() => fn()) : setTimeout(fn, 16)),
    cancelFrame: (h) => (g.cancelAnimationFrame ? g.cancelAnimationFrame(h as number) : clearTimeout(h as ReturnType<typeof setTimeout>)),
    now: () => performance.now(),
    dpr: () => globalThis.devicePixelRatio || 1,
    reducedMotion: () => {
      // One query per board, asked once: its answer follows the setting.
      motion ??= typeof matchMedia === 'function' ? matchMedia('(prefers-reduced-motion: reduce)') : null;
      return motion?.matches ?? false;
    },
  };
}

export interface Layers {
  stat: HTMLCanvasElement;
  live: HTMLCanvasElement;
}

export interface PainterOptions {
  /** No page background at all: a screen-share board, or ink over a held underlay. */
  transparent?: boolean;
  /** True while a GPU renderer has drawn: 2D paints only the chrome. */
  gpuDrawing?: () => boolean;
  /** Called after each painted frame (tests, the GPU renderer's paint). */
  afterFrame?: () => void;
  /** Off-screen canvases for the images composed while the view moves; null paints from vectors every frame. */
  cacheCanvas?: (() => CacheCanvas) | null;
  /** Written in image frames that are still loading, in the screen's language. */
  loadingLabel?: string;
  /** The shape pill's words, in the screen's language. */
  guideWords?: GuideWords;
}

const documentCanvas = (): CacheCanvas => document.createElement('canvas');

export class CanvasPainter {
  private readonly schedule = new PaintSchedule();
  private frame: unknown = null;
  private scale = 0;
  private box: PixelBox | null = null;
  private unsubscribe: (() => void) | null = null;
  private readonly palette: InkPalette;
  private readonly chalk: InkPalette;
  private readonly colors: { primary: string; accent: string };
  private readonly staticLayer: StaticLayer;
  private loadingLabel: string | undefined;
  private guideWords: GuideWords;
  /** When the live layer was last painted straight from a move, and how long that took. */
  private liveNowAt = -Infinity;
  private liveNowMs = 0;
  /** Inside `paintAfter`: notes wait for its end instead of asking for a frame. */
  private holding = false;
  private heldNotes = false;
  /** The live layer's context, asked for once it exists: a paint needs no lookup on the hot path. */
  private liveCtx: CanvasRenderingContext2D | null = null;
  /** Paints done, by a frame or straight after a move; for tests and diagnostics. */
  frames = 0;
  /** How long each paint took, the renderer's hook afterwards left out. */
  readonly paintTimes = new FrameTimes();

  constructor(
    private readonly engine: PaintEngine,
    private readonly layers: Layers,
    private readonly env: FrameEnv,
    private readonly options: PainterOptions = {},
  ) {
    const hasDoc = typeof document !== 'undefined';
    this.palette = hasDoc ? readPalette() : INK_FALLBACK;
    this.chalk = hasDoc ? readChalkPalette() : CHALK_INK_FALLBACK;
    this.colors = { primary: readPrimary(), accent: readAccent() };
    const make = options.cacheCanvas === undefined ? (hasDoc ? documentCanvas : null) : options.cacheCanvas;
    this.staticLayer = new StaticLayer(layers.stat, make);
    this.loadingLabel = options.loadingLabel;
    this.guideWords = options.guideWords ?? VI_GUIDE_WORDS;
  }

  setGuideWords(words: GuideWords): void {
    this.guideWords = words;
  }

  /** A new language: frames still loading are written again. */
  setLoadingLabel(label: string | undefined): void {
    if (label === this.loadingLabel) return;
    this.loadingLabel = label;
    this.all();
  }

  start(): void {
    if (this.unsubscribe) return;
    this.unsubscribe = this.engine.subscribeDraw((layer, object) => {
      this.schedule.note(layer, object);
      if (this.holding) this.heldNotes = true;
      else this.request();
    });
    this.all();
    // Text painted before its face loaded is in a fallback font: paint again.
    void paintedFacesPending()?.then(() => this.all());
  }

  get pxPerUnit(): number {
    return this.scale;
  }

  get inkPalette(): InkPalette {
    return this.palette;
  }

  resize(box: PixelBox): void {
    this.box = box;
    this.scale = fitCanvasPx(this.layers.stat, box, true);
    fitCanvasPx(this.layers.live, box, true);
    this.staticLayer.resized();
    this.all();
  }

  all(): void {
    this.schedule.all();
    this.request();
  }

  live(): void {
    this.schedule.note('live');
    this.request();
  }

  /**
   * Runs `change` (the own stroke beginning or moving under the pointer) and
   * paints the live layer straight after it, so that the frame about to be
   * drawn already holds the new ink and its animation frame has nothing left
   * to paint. That is only when nothing but the live layer waits, the 2D
   * layers draw and the last such paint is not too recent; otherwise the
   * notes wait for the frame as always.
   */
  paintAfter<T>(change: () => T): T {
    if (this.holding) return change();
    this.holding = true;
    this.heldNotes = false;
    let done = false;
    let result: T;
    try {
      result = change();
      done = true;
    } finally {
      this.holding = false;
      // After a failed change the notes only wait for the frame.
      if (this.heldNotes && !(done && this.paintLiveNow())) this.request();
    }
    return result;
  }

  private paintLiveNow(): boolean {
    if (!this.unsubscribe || !this.box || this.scale <= 0 || this.options.gpuDrawing?.()) return false;
    const now = this.env.now();
    if (now - this.liveNowAt < Math.max(LIVE_NOW_GAP_MS, LIVE_NOW_SHARE * this.liveNowMs) || !this.schedule.liveOnly(now)) return false;
    if (this.frame !== null) this.env.cancelFrame(this.frame);
    this.frame = null;
    this.paint();
    this.liveNowAt = now;
    this.liveNowMs = this.env.now() - now;
    return true;
  }

  private request(): void {
    if (this.frame !== null || !this.unsubscribe) return;
    this.frame = this.env.requestFrame(() => {
      this.frame = null;
      this.paint();
    });
  }

  private context(ctx: CanvasRenderingContext2D): DrawContext {
    return {
      ctx,
      scale: this.scale,
      palette: this.palette,
      chalkPalette: this.chalk,
      images: this.engine.imageLookup as ImageLookup as (key: string) => BoardImage | null,
      loadingLabel: this.loadingLabel,
    };
  }

  /** One frame of whatever was noted since the last one. */
  paint(): void {
    if (!this.unsubscribe || !this.box || this.scale <= 0) return;
    const now = this.env.now();
    const gpu = this.options.gpuDrawing?.() ?? false;
    const layer = this.staticLayer;
    const plan = this.schedule.take(now, gpu, layer.canCompose());
    const view = this.engine.display ?? FIT;
    const page = this.engine.page(this.engine.getState().viewPageId);
    if (!gpu) {
      const sp: StaticPaint = {
        context: (c) => this.context(c),
        page,
        view,
        scale: this.scale,
        options: this.options.transparent ? { background: false } : {},
        skip: this.engine.staticSkip?.(),
      };
      // A repaint from vectors already has the queued objects: painting them
      // again would darken a highlight. The settle keeps its page image, so
      // they go onto that image only.
      if (plan.staticRepaint === 'settle') layer.repaint(sp, true, plan.queued);
      else if (plan.staticRepaint === 'full' || (plan.compose && !layer.compose(sp))) layer.repaint(sp, false);
      else layer.apply(sp, plan.queued);
    }
    if (plan.live || plan.gpu) {
      const lc = (this.liveCtx ??= this.layers.live.getContext('2d'));
      if (lc) paintLiveLayer(pageContext(this.context(lc), page), this.liveItems(page, now, view), this.colors, { view, dpr: this.env.dpr(), d: this.env.dpr(), width: this.layers.live.width, height: this.layers.live.height, reducedMotion: this.env.reducedMotion() }, gpu);
    }
    this.frames++;
    this.paintTimes.add(this.env.now() - now);
    this.options.afterFrame?.();
    if (this.schedule.settleDue !== null) this.request();
  }

  /** Board units to live-layer px: (board − origin) × scale × zoom. */
  private toPx(view: View): (x: number, y: number) => [number, number] {
    const k = this.scale * view.zoom;
    return (x, y) => [(x - view.x) * k, (y - view.y) * k];
  }

  private liveItems(page: PageState | null, now: number, view: View = this.engine.display ?? FIT): LiveItems {
    const e = this.engine;
    const others = [...e.live.values()].map((s) => ({ stroke: s, opacity: s.alpha ?? 1, unsaved: !!s.unsaved }));
    const own = e.ownStroke();
    const ids = e.highlightedObjects?.() ?? [];
    const highlighted = page ? ids.map((id) => page.objects.get(id)).filter((o): o is BObject => !!o) : [];
    const tags = (e.authorTags?.() ?? []).map((t) => ({ x: t.x, y: t.y, name: t.name, opacity: t.alpha }));
    const fx = e.effects?.() ?? {};
    const toPx = this.toPx(view);
    const guide = e.shapeGuide?.() ?? null;
    const dots = e.vertexDots?.() ?? null;
    const d = this.env.dpr();
    const live = this.layers.live;
    return {
      others,
      own,
      vertexPreview: e.vertexPreview?.() ?? null,
      ...(dots ? { vertexDots: Array.from({ length: dots.length >> 1 }, (_, i) => toPx(dots[2 * i]!, dots[2 * i + 1]!)).map(([x, y]) => ({ x, y })) } : {}),
      ...(guide
        ? {
            shapeGuide: (c: CanvasRenderingContext2D) =>
              drawShapeGuide(c, guide, { toPx, d, width: live.width, height: live.height, primary: this.colors.primary, gray: this.palette.gray, teacher: !!e.viewer?.isTeacher, words: this.guideWords }),
          }
        : {}),
      highlighted,
      authorTags: tags,
      cursors: e.liveCursors?.() ?? [],
      lasers: lasersOf(fx, e.viewer?.id),
      spots: fx.spots ?? [],
      pointers: fx.pointers ?? [],
      drafts: (e.textDrafts?.() ?? []).map(draftDrawable),
      drag: null,
      now: fx.now ?? now,
      ...selectItems(e as PaintAll & Pick<SelectPaintPort, 'getState'>, page, toPx),
    };
  }

  dispose(): void {
    this.unsubscribe?.();
    this.unsubscribe = null;
    if (this.frame !== null) this.env.cancelFrame(this.frame);
    this.frame = null;
  }
}
