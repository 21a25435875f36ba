// The board canvas's GPU renderer: a GpuBoard fed from the engine once per
// painted frame (page, view, live strokes and drag preview, then the
// images the worker asked for).

import renderWasm from '../../../../board-render/dist/board_render.wasm?url';
import type { GpuFactory, GpuRenderer } from '../canvas/renderer-choice';
import { FIT } from '../canvas/coords';
import { mathEpoch, mathFailed, mathPaintData, requestMath } from '../math/runtime';
import type { BObject, PageState } from '../model/types';
import { readChalkPalette, type InkPalette } from '../render/colors';
import type { PixelBox } from '../render/sizing';
import { backdropImage } from './backdrop';
import { GpuBoard, type DragInput, type GpuBoardOptions, type LiveInput } from './client';
import { boardRenderFlag, preferWebGpu } from './switches';
import { workerFaces } from './worker-fonts';

/** What the GPU renderer reads from the engine. */
export interface GpuEngine {
  getState(): { viewPageId: string };
  page(id?: string): PageState | null;
  readonly live: ReadonlyMap<string, { id: string; type: BObject['type']; props: BObject['props']; alpha?: number; unsaved?: boolean }>;
  ownStroke(): { id?: string; type: BObject['type']; props: BObject['props'] } | null;
  imageLookup(key: string): unknown;
  staticSkip?(): ReadonlySet<string>;
  vertexPreview?(): BObject | null;
  xfPreview?(): { ids: readonly string[]; m: readonly number[] } | null;
  readonly display?: { x: number; y: number; zoom: number } | null;
}

const EMPTY = new Set<string>();

export const gpuMath: NonNullable<GpuBoardOptions['math']> = {
  epoch: mathEpoch,
  request: () => void requestMath().catch(() => undefined),
  failed: mathFailed,
  layout: (latex, fontSize, bold) => {
    const l = mathPaintData(latex, fontSize, bold);
    return l ? { w: l.w, ascent: l.ascent, descent: l.descent, items: l.items, ...(l.hasRaw ? { slots: l.slots } : {}) } : undefined;
  },
};

/** One frame's live strokes: others', the own stroke, a dragged vertex's shape. */
export function liveInputs(e: GpuEngine): LiveInput[] {
  const out: LiveInput[] = [];
  for (const s of e.live.values()) out.push({ id: s.id, stroke: s, alpha: (s.alpha ?? 1) * (s.unsaved ? 0.5 : 1) });
  const own = e.ownStroke();
  if (own) out.push({ id: own.id ?? 'own', stroke: own, alpha: 1 });
  const vp = e.vertexPreview?.();
  if (vp) out.push({ id: `vertex:${vp.id}`, stroke: vp, alpha: 1 });
  return out;
}

export function createGpuRenderer(canvas: HTMLCanvasElement, engine: GpuEngine, hooks: { onFirstFrame(): void; onFail(reason: unknown): void }, opts: Partial<GpuBoardOptions> = {}): GpuRenderer {
  const host = canvas.parentElement;
  const mode = boardRenderFlag();
  // Opened at the first size: the transferred canvas takes its size from then on only with a drawn frame.
  let board: GpuBoard | null = null;
  const open = (box: PixelBox): GpuBoard =>
    new GpuBoard(host, {
      mode: mode === '2d' ? 'gpu' : mode,
      preferWebGpu: mode !== '2d' && preferWebGpu(mode),
      urls: { wasmUrl: abs(renderWasm), fontFaces: workerFaces(abs) },
      math: gpuMath,
      size: { w: box.width, h: box.height },
      onFail: (r) => hooks.onFail(r),
      onFirstDraw: () => hooks.onFirstFrame(),
      ...opts,
    });
  let chalk: InkPalette | undefined;
  return {
    get backend() {
      return board?.backend || 'gpu';
    },
    resize(box: PixelBox, scale: number, colors: Record<string, unknown>) {
      board ??= open(box);
      const c = board.canvas;
      if (c) {
        c.style.width = `${box.cssWidth}px`;
        c.style.height = `${box.cssHeight}px`;
        c.style.transform = box.dx === 0 && box.dy === 0 ? '' : `translate(${box.dx}px, ${box.dy}px)`;
      }
      chalk ??= typeof document !== 'undefined' ? readChalkPalette() : undefined;
      board.resize(box.width, box.height, scale);
      board.colors(String(colors.surface ?? '#ffffff'), String(colors.grid ?? '#dddddd'), colors.palette as InkPalette, String(colors.loadingLabel ?? ''), chalk);
    },
    paint() {
      if (!board) return;
      const id = engine.getState().viewPageId;
      const page = engine.page(id);
      board.page(id, page, engine.staticSkip?.() ?? EMPTY);
      board.view(engine.display ?? FIT);
      const xp = engine.xfPreview?.() ?? null;
      const drag: DragInput | null = xp ? { ids: xp.ids, matrix: xp.m } : null;
      board.live(liveInputs(engine), drag, page);
      board.flush();
      // Ruled papers and chalkboard patterns are pictures the page paints itself.
      board.images((k) => backdropImage(k, chalk ?? readChalkPalette()) ?? engine.imageLookup(k));
    },
    stats: () => board?.stats() ?? Promise.resolve(undefined),
    loseContext: () => board?.loseContext(),
    dispose: () => board?.dispose(),
  };
}

const abs = (u: string): string => new URL(u, globalThis.location?.href).href;

/** The factory the board canvas uses; it offers a GPU board only while fewer than MAX_OPEN are open. */
export const gpuBoardFactory: GpuFactory & { available(): boolean } = Object.assign((canvas: HTMLCanvasElement, engine: object, hooks: Parameters<GpuFactory>[2]) => createGpuRenderer(canvas, engine as GpuEngine, hooks), {
  available: () => GpuBoard.available,
});
