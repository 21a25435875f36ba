// Ink palettes and page colours, read from the page's CSS custom properties
// with fixed fallbacks, and the colour parser the brush's tail gradient needs.

import { backgroundColor, type Background } from '../model/background';

export const INKS = ['black', 'blue', 'red', 'green', 'orange', 'purple', 'pink', 'gray', 'yellow'] as const;
export type InkName = (typeof INKS)[number];
export type InkPalette = Readonly<Record<InkName, string>>;

export const INK_FALLBACK: InkPalette = {
  black: '#1C1939',
  blue: '#2447C9',
  red: '#BC2E29',
  green: '#1D7140',
  orange: '#B45309',
  purple: '#6D28D9',
  pink: '#BE185D',
  gray: '#595676',
  yellow: '#FFD400',
};

export const CHALK_INK_FALLBACK: InkPalette = {
  black: '#F4F4EE',
  blue: '#9CC3FF',
  red: '#FF9E99',
  green: '#9BE3B0',
  orange: '#FFD27A',
  purple: '#D2B8FF',
  pink: '#FFA8D2',
  gray: '#C9CCD1',
  yellow: '#FFD400',
};

export interface RuleColors {
  light: string;
  strong: string;
}

export const COLOR_FALLBACK = {
  chalkBlack: '#22272B',
  chalkGreen: '#1F4A36',
  border: '#DAD9EE',
  borderStrong: '#817EA7',
  primary: '#3D35C4',
  accent: '#F59E0B',
  surface: '#FFFFFF',
} as const;

/** Reads one custom property; the fallback when missing or outside a document. */
export type StyleRead = (prop: string) => string;

export function documentStyle(): StyleRead {
  if (typeof document === 'undefined' || typeof getComputedStyle !== 'function') return () => '';
  const cs = getComputedStyle(document.documentElement);
  return (prop) => cs.getPropertyValue(prop).trim();
}

function pick(read: StyleRead, prop: string, fallback: string): string {
  return read(prop) || fallback;
}

export function readPalette(read: StyleRead = documentStyle()): InkPalette {
  const out = {} as Record<InkName, string>;
  for (const ink of INKS) out[ink] = pick(read, `--board-ink-${ink}`, INK_FALLBACK[ink]);
  return out;
}

export function readChalkPalette(read: StyleRead = documentStyle()): InkPalette {
  const out = {} as Record<InkName, string>;
  for (const ink of INKS) {
    out[ink] = pick(read, ink === 'yellow' ? '--board-ink-yellow' : `--board-chalk-ink-${ink}`, CHALK_INK_FALLBACK[ink]);
  }
  return out;
}

export function readRuleColors(read: StyleRead = documentStyle()): RuleColors {
  return { light: pick(read, '--color-border', COLOR_FALLBACK.border), strong: pick(read, '--color-border-strong', COLOR_FALLBACK.borderStrong) };
}

export const readPrimary = (read: StyleRead = documentStyle()): string => pick(read, '--color-primary', COLOR_FALLBACK.primary);
export const readAccent = (read: StyleRead = documentStyle()): string => pick(read, '--color-accent', COLOR_FALLBACK.accent);
export const readSurface = (read: StyleRead = documentStyle()): string => pick(read, '--color-surface', COLOR_FALLBACK.surface);

/** Dot colour of the `dots` background; empty on a screen-share board, which shows none. */
export function readGridColor(read: StyleRead = documentStyle(), shareBoard = false): string {
  return shareBoard ? '' : pick(read, '--color-border', COLOR_FALLBACK.border);
}

/** A `#RRGGBB` colour at an alpha as rgba(); other forms are kept as they are. */
export function withAlpha(color: string, alpha: number): string {
  const m = /^#([0-9a-f]{6})$/i.exec(color.trim());
  if (!m) return color;
  const n = parseInt(m[1]!, 16);
  return `rgba(${(n >> 16) & 255},${(n >> 8) & 255},${n & 255},${alpha})`;
}

/** Chalkboard rules: the chalk gray, light at 0.28 and strong at 0.55. */
export function chalkRuleColors(chalk: InkPalette): RuleColors {
  return { light: withAlpha(chalk.gray, 0.28), strong: withAlpha(chalk.gray, 0.55) };
}

export const chalkDotColor = (chalk: InkPalette): string => withAlpha(chalk.gray, 0.5);

/** The surface of a chalkboard background, or null for a white one. */
export function chalkSurface(bg: Background | undefined, read: StyleRead = documentStyle()): string | null {
  const c = bg ? backgroundColor(bg) : 'white';
  if (c === 'black') return pick(read, '--board-chalk-black', COLOR_FALLBACK.chalkBlack);
  if (c === 'green') return pick(read, '--board-chalk-green', COLOR_FALLBACK.chalkGreen);
  return null;
}

/** The palette colour of an ink name; unknown names paint black. */
export function inkOf(palette: InkPalette, name: string | undefined): string {
  return (name !== undefined && (palette as Record<string, string>)[name]) || palette.black;
}

export interface Rgba {
  r: number;
  g: number;
  b: number;
  /** 0..1 */
  a: number;
}

const HEX = /^#([0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;
const NUM = '[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:e[+-]?\\d+)?';
const FUNC = new RegExp(
  `^rgba?\\(\\s*(${NUM})(%?)\\s*(?:,\\s*|\\s+)(${NUM})(%?)\\s*(?:,\\s*|\\s+)(${NUM})(%?)\\s*(?:(?:,|/)\\s*(${NUM})(%?)\\s*)?\\)$`,
  'i',
);

const clamp = (v: number, lo: number, hi: number): number => Math.min(hi, Math.max(lo, v));

/**
 * `#rgb`, `#rgba`, `#rrggbb`, `#rrggbbaa`, `rgb()` / `rgba()` with commas,
 * spaces or a slash before the alpha, alpha as a number or a percentage —
 * the forms the GPU side reads. Anything else: null.
 */
export function parseRgb(color: string): Rgba | null {
  const s = color.trim();
  const h = HEX.exec(s);
  if (h) {
    let hex = h[1]!;
    if (hex.length <= 4) hex = [...hex].map((c) => c + c).join('');
    const n = (i: number): number => parseInt(hex.slice(i, i + 2), 16);
    return { r: n(0), g: n(2), b: n(4), a: hex.length === 8 ? n(6) / 255 : 1 };
  }
  const f = FUNC.exec(s);
  if (!f) return null;
  const ch = (v: string, pct: string): number => clamp(pct ? (parseFloat(v) * 255) / 100 : parseFloat(v), 0, 255);
  const a = f[7] === undefined ? 1 : clamp(f[8] ? parseFloat(f[7]) / 100 : parseFloat(f[7]), 0, 1);
  return { r: ch(f[1]!, f[2]!), g: ch(f[3]!, f[4]!), b: ch(f[5]!, f[6]!), a };
}

export const rgbaString = (c: Rgba, alpha = c.a): string => `rgba(${Math.round(c.r)},${Math.round(c.g)},${Math.round(c.b)},${alpha})`;
