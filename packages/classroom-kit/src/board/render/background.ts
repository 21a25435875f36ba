// Page backgrounds: dots, ruled papers and chalkboards, with every rule
// moved onto the device-pixel grid so one-pixel lines stay crisp.

import { backgroundColor, backgroundPattern, type Background } from '../model/background';
import { BOARD_H, BOARD_W } from '../model/units';
import { chalkDotColor, chalkRuleColors, chalkSurface, documentStyle, readChalkPalette, readGridColor, readRuleColors, type InkPalette, type RuleColors, type StyleRead } from './colors';
import { OLI_ALPHA, RULE_CELL, RULE_LI, RULE_LINE } from './constants';
import type { BoardImage, DrawContext } from './context';
import { drawMissingImage, drawPlaceholder } from './objects';

type C2D = CanvasRenderingContext2D;

/** A dot at the centre of every 64-unit cell; none for an empty colour. */
export function drawGrid(c: C2D, scale: number, color: string): void {
  if (!color) return;
  const r = Math.max(0.8, 1.6 * scale);
  c.save();
  c.fillStyle = color;
  c.beginPath();
  for (let y = RULE_CELL / 2; y < BOARD_H; y += RULE_CELL) {
    for (let x = RULE_CELL / 2; x < BOARD_W; x += RULE_CELL) {
      c.moveTo(x * scale + r, y * scale);
      c.arc(x * scale, y * scale, r, 0, Math.PI * 2);
    }
  }
  c.fill();
  c.restore();
}

/** Device px per canvas unit, and whether the transform is a plain positive scale (lines can snap). */
function deviceOf(c: C2D): { k: number; snap: boolean; m: DOMMatrix | null } {
  const m = typeof c.getTransform === 'function' ? c.getTransform() : null;
  if (!m) return { k: 1, snap: false, m: null };
  const snap = m.b === 0 && m.c === 0 && m.a > 0 && m.d > 0;
  return { k: snap ? m.a : Math.hypot(m.a, m.b) || 1, snap, m };
}

/** Where a line of w device px centred near v (canvas units, axis by a/e or d/f) sits on the pixel grid. */
export function snapLine(v: number, a: number, e: number, widthPx: number): number {
  const dev = v * a + e;
  const snapped = widthPx % 2 === 1 ? Math.floor(dev) + 0.5 : Math.round(dev);
  return (snapped - e) / a;
}

/** Ruled backgrounds (and chalkboard surfaces), lines across the whole page. */
export function drawRuled(c: C2D, scale: number, background: Background, colors: RuleColors, surface?: string | null, dotColor?: string): void {
  const pattern = backgroundPattern(background);
  if (surface) {
    c.save();
    c.fillStyle = surface;
    c.fillRect(0, 0, BOARD_W * scale, BOARD_H * scale);
    c.restore();
  }
  if (pattern === 'dots') {
    drawGrid(c, scale, dotColor ?? colors.light);
    return;
  }
  if (pattern !== 'oli' && pattern !== 'lines' && pattern !== 'grid') return;
  const { k, snap, m } = deviceOf(c);
  const thinPx = Math.max(1, Math.round(scale * k));
  const thickPx = Math.max(2, Math.round(1.5 * scale * k));
  const W = BOARD_W * scale;
  const H = BOARD_H * scale;
  const hLine = (y: number, px: number): void => {
    const v = snap && m ? snapLine(y * scale, m.d, m.f, px) : y * scale;
    c.moveTo(0, v);
    c.lineTo(W, v);
  };
  const vLine = (x: number, px: number): void => {
    const v = snap && m ? snapLine(x * scale, m.a, m.e, px) : x * scale;
    c.moveTo(v, 0);
    c.lineTo(v, H);
  };
  const stroke = (color: string, px: number, alpha: number, add: () => void): void => {
    c.save();
    c.globalAlpha *= alpha;
    c.strokeStyle = color;
    c.lineWidth = px / k;
    c.lineCap = 'butt';
    c.beginPath();
    add();
    c.stroke();
    c.restore();
  };
  if (pattern === 'oli') {
    stroke(colors.light, thinPx, OLI_ALPHA.light, () => {
      for (let y = RULE_LI; y < BOARD_H; y += RULE_LI) if (Math.round(y / RULE_LI) % 4 !== 0) hLine(y, thinPx);
      for (let x = RULE_LI; x < BOARD_W; x += RULE_LI) if (Math.round(x / RULE_LI) % 4 !== 0) vLine(x, thinPx);
    });
    stroke(colors.strong, thickPx, OLI_ALPHA.strong, () => {
      for (let y = RULE_CELL; y < BOARD_H; y += RULE_CELL) hLine(y, thickPx);
      for (let x = RULE_CELL; x < BOARD_W; x += RULE_CELL) vLine(x, thickPx);
    });
  } else if (pattern === 'lines') {
    stroke(colors.strong, thickPx, 1, () => {
      for (let i = 1; i * RULE_LINE < BOARD_H; i++) hLine(i * RULE_LINE, thickPx);
    });
  } else if (pattern === 'grid') {
    stroke(colors.light, thinPx, 1, () => {
      for (let y = RULE_CELL; y < BOARD_H; y += RULE_CELL) hLine(y, thinPx);
      for (let x = RULE_CELL; x < BOARD_W; x += RULE_CELL) vLine(x, thinPx);
    });
  }
}

/** Colours the background painter needs; read once per board. */
export interface PageColors {
  grid: string;
  rules: RuleColors;
  chalk: InkPalette;
  read: StyleRead;
}

/** The page background (none = plain), or an assigned page image. */
export function paintBackground(dc: DrawContext, background: Background | undefined, colors: PageColors, bgImage: BoardImage | null | undefined, hasBgImage: boolean): void {
  if (hasBgImage) {
    drawBackgroundImage(dc, bgImage ?? null);
    return;
  }
  const bg = background ?? 'plain';
  const surface = chalkSurface(bg, colors.read);
  if (backgroundColor(bg) === 'white') {
    if (bg === 'dots') drawGrid(dc.ctx, dc.scale, colors.grid);
    else drawRuled(dc.ctx, dc.scale, bg, colors.rules);
    return;
  }
  drawRuled(dc.ctx, dc.scale, bg, chalkRuleColors(colors.chalk), surface, chalkDotColor(colors.chalk));
}

/** Fit of an image inside the page keeping its ratio, centred; board units. */
export function fitBackground(w: number, h: number): { x: number; y: number; w: number; h: number } {
  const f = Math.min(BOARD_W / w, BOARD_H / h);
  const dw = w * f;
  const dh = h * f;
  return { x: (BOARD_W - dw) / 2, y: (BOARD_H - dh) / 2, w: dw, h: dh };
}

function sizeOf(img: CanvasImageSource): { w: number; h: number } | null {
  const any = img as { naturalWidth?: number; naturalHeight?: number; videoWidth?: number; width?: number | { baseVal: { value: number } }; height?: number | { baseVal: { value: number } } };
  const w = any.naturalWidth || any.videoWidth || (typeof any.width === 'number' ? any.width : 0);
  const h = any.naturalHeight || (typeof any.height === 'number' ? any.height : 0);
  return w > 0 && h > 0 ? { w, h } : null;
}

export { sizeOf as imageSize };

const BG_FRAME = { x: 8, y: 8, w: 1584, h: 884 };

/** An assigned page image; the loading frame until it is here, the missing-image tile once it is lost for good. */
export function drawBackgroundImage(dc: DrawContext, img: BoardImage | null): void {
  if (img && 'missing' in img) {
    drawMissingImage(dc, BG_FRAME, img.label);
    return;
  }
  const size = img ? sizeOf(img) : null;
  if (!img || !size) {
    drawPlaceholder(dc, BG_FRAME, dc.loadingLabel);
    return;
  }
  const r = fitBackground(size.w, size.h);
  dc.ctx.drawImage(img as CanvasImageSource, r.x * dc.scale, r.y * dc.scale, r.w * dc.scale, r.h * dc.scale);
}

export function defaultPageColors(read: StyleRead = documentStyle(), shareBoard = false): PageColors {
  return { grid: readGridColor(read, shareBoard), rules: readRuleColors(read), chalk: readChalkPalette(read), read };
}
