// The faces the render worker registers: every Nunito weight and style its
// text rasters ask for (text runs upright and italic, plain and bold; the
// placeholder label) and the formula faces, in the Latin and Vietnamese
// subsets, each for its own characters. They are the files the page's
// Canvas 2D renderer paints with, so a raster matches its 2D paint.

import latin400 from '@fontsource/nunito/files/nunito-latin-400-normal.woff2?url';
import latin400i from '@fontsource/nunito/files/nunito-latin-400-italic.woff2?url';
import latin500 from '@fontsource/nunito/files/nunito-latin-500-normal.woff2?url';
import latin800 from '@fontsource/nunito/files/nunito-latin-800-normal.woff2?url';
import latin800i from '@fontsource/nunito/files/nunito-latin-800-italic.woff2?url';
import ext400 from '@fontsource/nunito/files/nunito-latin-ext-400-normal.woff2?url';
import ext400i from '@fontsource/nunito/files/nunito-latin-ext-400-italic.woff2?url';
import ext500 from '@fontsource/nunito/files/nunito-latin-ext-500-normal.woff2?url';
import ext800 from '@fontsource/nunito/files/nunito-latin-ext-800-normal.woff2?url';
import ext800i from '@fontsource/nunito/files/nunito-latin-ext-800-italic.woff2?url';
import vi400 from '@fontsource/nunito/files/nunito-vietnamese-400-normal.woff2?url';
import vi400i from '@fontsource/nunito/files/nunito-vietnamese-400-italic.woff2?url';
import vi500 from '@fontsource/nunito/files/nunito-vietnamese-500-normal.woff2?url';
import vi800 from '@fontsource/nunito/files/nunito-vietnamese-800-normal.woff2?url';
import vi800i from '@fontsource/nunito/files/nunito-vietnamese-800-italic.woff2?url';
import { MATH_FACES } from '../math/fonts';
import { TEXT_WEIGHT, TEXT_WEIGHT_BOLD } from '../model/runs';
import { PLACEHOLDER_LABEL_WEIGHT } from '../render/constants';
import type { GpuFontFace } from './protocol';

type Style = 'normal' | 'italic';

export const LATIN = 'U+0000-00FF,U+0131,U+0152-0153,U+02BB-02BC,U+02C6,U+02DA,U+02DC,U+0304,U+0308,U+0329,U+2000-206F,U+20AC,U+2122,U+2191,U+2193,U+2212,U+2215,U+FEFF,U+FFFD';
export const EXT = 'U+0100-02BA,U+02BD-02C5,U+02C7-02CC,U+02CE-02D7,U+02DD-02FF,U+0304,U+0308,U+0329,U+1D00-1DBF,U+1E00-1E9F,U+1EF2-1EFF,U+2020,U+20A0-20AB,U+20AD-20C0,U+2113,U+2C60-2C7F,U+A720-A7FF';
export const VI = 'U+0102-0103,U+0110-0111,U+0128-0129,U+0168-0169,U+01A0-01A1,U+01AF-01B0,U+0300-0301,U+0303-0304,U+0308-0309,U+0323,U+0329,U+1EA0-1EF9,U+20AB';

/** The files of each face, by "<style> <weight>": Latin, Latin extended, Vietnamese. */
const FILES: Record<string, readonly [string, string, string]> = {
  'normal 400': [latin400, ext400, vi400],
  'italic 400': [latin400i, ext400i, vi400i],
  'normal 500': [latin500, ext500, vi500],
  'normal 800': [latin800, ext800, vi800],
  'italic 800': [latin800i, ext800i, vi800i],
};

/** What the worker's rasters set as their font: text runs in each style, the placeholder label. */
export const WORKER_FACES: readonly { style: Style; weight: number }[] = [
  ...(['normal', 'italic'] as const).flatMap((style) => [TEXT_WEIGHT, TEXT_WEIGHT_BOLD].map((weight) => ({ style, weight }))),
  { style: 'normal', weight: PLACEHOLDER_LABEL_WEIGHT },
];

export function nunitoFaces(abs: (u: string) => string): GpuFontFace[] {
  return WORKER_FACES.flatMap(({ style, weight }) => {
    const files = FILES[`${style} ${weight}`];
    // A face without files is painted in a synthesised style; the face test names it.
    if (!files) return [];
    return files.map((url, i) => ({ url: abs(url), weight: String(weight), style, unicodeRange: [LATIN, EXT, VI][i]! }));
  });
}

/** Nunito and the formula faces, as the worker registers them. */
export function workerFaces(abs: (u: string) => string): GpuFontFace[] {
  return [
    ...nunitoFaces(abs),
    ...MATH_FACES.map((f) => ({ url: abs(f.url), family: f.family, weight: f.weight, style: f.style, ...(f.unicodeRange ? { unicodeRange: f.unicodeRange.replace(/\s+/g, '') } : {}) })),
  ];
}
