// The imperative side of a board canvas, outside React: sizing to device
// pixels, the renderer (GPU when chosen, else the 2D layers), the painter,
// board input, the clipboard and file drops, and the tool cursor. Made once
// per mounted canvas and disposed with it.

import type { GuideWords } from '../render/shape-guide';
import { attachBoardInput } from '../input/attach';
import { BoardRect } from '../input/board-rect';
import type { InputEngine } from '../input/engine-port';
import type { BoardEngine } from '../engine/engine';
import type { FrameTimesSummary } from '../render/frame-times';
import { pixelBox } from '../render/sizing';
import { SpotAnnouncer } from '../render/announce';
import { readGridColor, readSurface } from '../render/colors';
import { LOADING_IMAGE_LABEL, SPOTLIGHT_SENTENCE } from '../render/constants';
import { MISSING_IMAGE_LABEL } from '../engine/images';
import type { SizeName } from '../model/vocab';
import { attachClipboard, attachDrop, type ClipboardPort } from './clipboard';
import { boxSize, toBoard, toFrac, type ViewRect } from './coords';
import { toolCursorCss } from './cursor';
import { browserFrameEnv, CanvasPainter, type FrameEnv, type PaintEngine } from './painter';
import { RendererSwitch, type RenderKind } from './renderer-choice';
import { BOARD_W } from '../model/units';

export interface SurfaceElements {
  frame: HTMLElement;
  figure: HTMLElement;
  stat: HTMLCanvasElement;
  live: HTMLCanvasElement;
  touch: HTMLElement;
  spot: HTMLElement;
}

/** Texts painted or announced by the surface, in the screen's language. */
export interface SurfaceLabels {
  imageLoading: string;
  imageMissing: string;
  spot: string;
  /** The shape pill's words. */
  guide?: GuideWords;
}

const VI_LABELS: SurfaceLabels = { imageLoading: LOADING_IMAGE_LABEL, imageMissing: MISSING_IMAGE_LABEL, spot: SPOTLIGHT_SENTENCE };

export interface SurfaceOptions {
  labels?: SurfaceLabels;
  transparent: boolean;
  underlayHeld: boolean;
  /** The render switch: "2d", "gpu" or null. */
  flag: string | null;
  capable: boolean;
  onNotYours?: () => void;
  onRender?: (kind: RenderKind) => void;
  env?: FrameEnv;
}

/** The engine as the surface sees it: what it paints, the input port and the view. */
type SurfaceEngine = Omit<BoardEngine, 'display' | 'setPixelScale' | 'effects'> & Partial<{ display: ViewRect | null; setPixelScale(u: number): void; effects(): { spots?: readonly unknown[] } }>;

const painters = new WeakMap<Element, CanvasPainter>();

/** The paint times of the 2D painter of the board shown in `figure` (benchmarks, diagnostics). */
export function paintTimesOf(figure: Element): FrameTimesSummary | null {
  return painters.get(figure)?.paintTimes.summary() ?? null;
}

export class CanvasSurface {
  readonly painter: CanvasPainter;
  private readonly rect: BoardRect;
  private readonly sw: RendererSwitch;
  private readonly off: (() => void)[] = [];
  private readonly announcer: SpotAnnouncer;
  private cursorOn = false;
  /** What the cursor was last built from: a pan signals every frame at the same zoom. */
  private cursorKey = '';
  private cssWidth = 0;
  private labels: SurfaceLabels;

  constructor(
    private readonly engine: SurfaceEngine,
    private readonly el: SurfaceElements,
    private readonly o: SurfaceOptions,
  ) {
    const env = o.env ?? browserFrameEnv();
    this.labels = o.labels ?? VI_LABELS;
    this.announcer = new SpotAnnouncer(el.spot, this.labels.spot);
    engine.setMissingImageLabel(this.labels.imageMissing);
    this.sw = new RendererSwitch(engine, {
      gpuShown: () => {
        env.requestFrame(() => {
          el.stat.style.visibility = 'hidden';
          this.painter.all();
        });
      },
      fellBack: () => {
        el.stat.style.visibility = '';
        this.publishKind();
        this.painter.all();
      },
      log: (message, reason) => console.warn(message, reason),
    });
    this.painter = new CanvasPainter(engine as unknown as PaintEngine, { stat: el.stat, live: el.live }, env, {
      // What lies under the ink shows through: no page background.
      transparent: o.transparent || o.underlayHeld,
      loadingLabel: this.labels.imageLoading,
      guideWords: this.labels.guide,
      gpuDrawing: () => this.sw.gpuDrawing,
      afterFrame: () => {
        this.sw.run((g) => g.paint());
        const spots = this.engine.effects?.()?.spots ?? [];
        this.announcer.update(spots.length > 0, env.now());
      },
    });
    this.rect = new BoardRect(el.figure);
    painters.set(el.figure, this.painter);
  }

  get renderKind(): RenderKind {
    return this.sw.kind;
  }

  start(): void {
    const { engine, el } = this;
    this.sw.start(el.stat, { underlayHeld: this.o.underlayHeld, flag: this.o.flag, share: this.o.transparent, capable: this.o.capable });
    this.publishKind();
    this.painter.start();
    this.resize();
    const ro = typeof ResizeObserver === 'function' ? new ResizeObserver(() => this.resize()) : null;
    ro?.observe(el.figure);
    this.off.push(() => ro?.disconnect());
    this.off.push(
      attachBoardInput(el.touch, engine as unknown as InputEngine, {
        toBoard: (x, y) => this.toBoard(x, y),
        toFrac: (x, y) => toFrac(this.rect.get(), x, y),
        boxSize: () => boxSize(this.rect.get()),
        onNotYours: () => this.o.onNotYours?.(),
        onReadonlyTap: () => engine.tapReadonly(),
        onFocus: () => el.frame.focus({ preventScroll: true }),
        inking: (run) => this.painter.paintAfter(run),
      }),
    );
    const port = engine as unknown as ClipboardPort;
    this.off.push(attachClipboard(el.frame.ownerDocument, el.frame, port));
    this.off.push(attachDrop(el.frame, port, (x, y) => this.toBoard(x, y)));
    // Dot cursors follow the zoom without a React render.
    this.off.push(engine.subscribeDraw((layer) => layer === 'view' && this.updateCursor()));
    this.off.push(() => this.rect.dispose());
  }

  toBoard(x: number, y: number): { x: number; y: number } {
    return toBoard(this.rect.get(), this.engine.display ?? null, x, y);
  }

  /** Aligns the canvases to device pixels and tells the engine and the renderer the new scale. */
  resize(): void {
    const r = this.el.figure.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) return;
    const dpr = globalThis.devicePixelRatio || 1;
    // The figure box is the frame's inside; only its own origin matters.
    const box = pixelBox({ left: r.left, top: r.top, width: r.width, height: r.height }, dpr);
    this.cssWidth = r.width;
    this.painter.resize(box);
    const units = BOARD_W / r.width;
    // The class view scales it by the zoom; without one the engine takes it as is.
    if (this.engine.setPixelScale) this.engine.setPixelScale(units);
    else this.engine.setUnitsPerCssPx(units);
    this.sw.run((g) =>
      g.resize(box, this.painter.pxPerUnit, {
        surface: readSurface(),
        grid: readGridColor(undefined, this.o.transparent),
        palette: this.painter.inkPalette,
        loadingLabel: this.labels.imageLoading,
      }),
    );
    this.updateCursor();
  }

  /** The screen's language changed: new frames, tiles and announcements use it. */
  setLabels(labels: SurfaceLabels): void {
    const was = this.labels;
    if (labels.guide) this.painter.setGuideWords(labels.guide);
    if (was.imageLoading === labels.imageLoading && was.imageMissing === labels.imageMissing && was.spot === labels.spot) return;
    this.labels = labels;
    this.engine.setMissingImageLabel(labels.imageMissing);
    this.announcer.setSentence(labels.spot);
    this.painter.setLoadingLabel(labels.imageLoading);
    if (was.imageLoading !== labels.imageLoading) this.resize();
  }

  /** The CSS scale of the overlays: figure width / 1600. */
  get cssScale(): number {
    return this.cssWidth / BOARD_W;
  }

  setCursor(on: boolean): void {
    this.cursorOn = on;
    this.updateCursor();
  }

  updateCursor(): void {
    const s = this.engine.getState();
    if (!this.cursorOn) {
      this.el.touch.style.cursor = '';
      return;
    }
    const zoom = this.engine.display?.zoom ?? 1;
    const key = `${s.tool}|${s.color}|${s.hlColor}|${s.size}|${this.cssScale * zoom}`;
    if (key === this.cursorKey && this.el.touch.style.cursor !== '') return;
    this.cursorKey = key;
    this.el.touch.style.cursor = toolCursorCss(s.tool, s.color, s.hlColor, s.size as SizeName, this.painter.inkPalette, this.cssScale * zoom);
  }

  private publishKind(): void {
    this.el.figure.dataset.render = this.sw.kind;
    this.o.onRender?.(this.sw.kind);
  }

  dispose(): void {
    if (painters.get(this.el.figure) === this.painter) painters.delete(this.el.figure);
    for (const f of this.off.splice(0)) f();
    this.painter.dispose();
    this.announcer.dispose();
    this.sw.dispose();
  }
}
