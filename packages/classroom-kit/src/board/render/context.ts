// One painting pass: where to paint, at what scale, with which colours.

import type { MathLayout } from '../math/layout-record';
import type { TextSeg } from '../model/layout';
import type { InkPalette } from './colors';

/** A drawable image or the engine's stand-in for a lost one. */
export type BoardImage = CanvasImageSource | { missing: true; label: string };

export type ImageLookup = (key: string) => BoardImage | null | undefined;

/** How formula runs get painted; the page's math runtime by default. */
export interface MathPainter {
  /** Paints a laid-out formula with its baseline origin at (x, y) px; false when it is not laid out. */
  paint(ctx: CanvasRenderingContext2D, seg: TextSeg, x: number, y: number, scale: number, color: string): boolean;
  /** The module failed for good: text forms get the dashed frame. */
  failed(): boolean;
  /** Asks the module to load, in the background. */
  request(): void;
  /** Paints the dashed frame round a text form. */
  frame(ctx: CanvasRenderingContext2D, x: number, y: number, textWidth: number, fontPx: number, scale: number, gray: string): void;
  layout?(seg: TextSeg): MathLayout | null;
}

export interface DrawContext {
  ctx: CanvasRenderingContext2D;
  scale: number;
  palette: InkPalette;
  chalkPalette?: InkPalette;
  chalk?: boolean;
  images: ImageLookup;
  loadingLabel?: string;
  font?: string;
  thumb?: boolean;
  /** Painting the live layer: growing brush strokes reuse their settled head. */
  live?: boolean;
  math?: MathPainter | null;
}
