// Sharing the board area between a 16:9 page and the class camera strip:
// a column beside the page (landscape) or a row under it (portrait, or
// landscape when that gives a larger page).

export type CamAxis = 'column' | 'row';

export interface CamLimits {
  /** Strip thickness across the main axis: column width or row height. */
  stripMin: number;
  stripMax: number;
  /** Gap between board and strip. */
  gapMin: number;
  gapMax: number;
  /** Gap between tiles. */
  tileGapMin: number;
  tileGapMax: number;
}

export interface CamFit {
  axis: CamAxis;
  /** The page's size. */
  pageW: number;
  pageH: number;
  strip: number;
  gap: number;
  tileGap: number;
}

export interface Box {
  width: number;
  height: number;
}

/** The page, gap and strip sizes for one axis; `tiles` camera tiles along the strip. */
export function fitCamStrip(axis: CamAxis, box: Box, lim: CamLimits, tiles: number): CamFit {
  const column = axis === 'column';
  const main = Math.max(0, column ? box.width : box.height);
  const cross = Math.max(0, column ? box.height : box.width);
  const full = column ? (cross * 16) / 9 : (cross * 9) / 16;
  const spare = main - full;
  const floor = lim.gapMin + lim.stripMin;
  let gap = lim.gapMin;
  let strip = lim.stripMin;
  let pageMain: number;
  if (spare >= floor) {
    pageMain = full;
    let extra = spare - floor;
    const g = Math.min(extra, Math.max(0, lim.gapMax - lim.gapMin));
    gap += g;
    extra -= g;
    strip += Math.min(extra, Math.max(0, lim.stripMax - lim.stripMin));
  } else {
    pageMain = Math.max(0, main - floor);
  }
  const pageCross = column ? (pageMain * 9) / 16 : (pageMain * 16) / 9;
  const tileLen = column ? (strip * 9) / 16 : (strip * 16) / 9;
  const n = Math.max(0, tiles);
  const fitsAtMax = n * tileLen + Math.max(0, n - 1) * lim.tileGapMax <= cross;
  return {
    axis,
    pageW: column ? pageMain : pageCross,
    pageH: column ? pageCross : pageMain,
    strip,
    gap,
    tileGap: fitsAtMax ? lim.tileGapMax : lim.tileGapMin,
  };
}

/** Portrait takes the row; landscape the column, unless the row's page is larger by more than 1 px². */
export function pickCamAxis(box: Box, column: CamLimits, row: CamLimits, tiles: number): CamFit {
  const asRow = fitCamStrip('row', box, row, tiles);
  if (box.width < box.height) return asRow;
  const asColumn = fitCamStrip('column', box, column, tiles);
  return asRow.pageW * asRow.pageH > asColumn.pageW * asColumn.pageH + 1 ? asRow : asColumn;
}

export interface CamStyle {
  spaceXs: number;
  spaceSm: number;
  spaceXl: number;
  gridGap: number;
  colMin: number;
  colMax: number;
}

/** The student settings when the style sheet says nothing. */
export const HS_CAM_FIT: Readonly<CamStyle> = { spaceXs: 4, spaceSm: 8, spaceXl: 32, gridGap: 16, colMin: 128, colMax: 240 };

/** Column and row limits from the style sheet's values. */
export function camLimits(s: CamStyle): { column: CamLimits; row: CamLimits } {
  const gaps = { gapMin: Math.min(s.spaceSm, s.gridGap), gapMax: s.gridGap, tileGapMin: s.spaceXs, tileGapMax: s.spaceSm };
  return {
    column: { stripMin: s.colMin, stripMax: s.colMax, ...gaps },
    row: { stripMin: 3 * s.spaceXl, stripMax: 5 * s.spaceXl, ...gaps },
  };
}

/** The CSS variables a fit writes; the grid gap taken back is never negative. */
export function camVars(fit: CamFit, gridGap: number): Record<string, string> {
  const px = (v: number) => `${Math.round(v * 100) / 100}px`;
  return {
    [fit.axis === 'column' ? '--cam-col-w' : '--cam-row-h']: px(fit.strip),
    '--cam-gap-cut': px(Math.max(0, gridGap - fit.gap)),
    '--cam-tile-gap': px(fit.tileGap),
  };
}
