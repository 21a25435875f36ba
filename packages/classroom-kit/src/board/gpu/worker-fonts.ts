// The Nunito faces the render worker registers: the weights the board's
// text, bold runs and placeholder labels use, in the Latin and Vietnamese
// subsets, each for its own characters.

import latin400 from '@fontsource/nunito/files/nunito-latin-400-normal.woff2?url';
import latin500 from '@fontsource/nunito/files/nunito-latin-500-normal.woff2?url';
import latin800 from '@fontsource/nunito/files/nunito-latin-800-normal.woff2?url';
import ext400 from '@fontsource/nunito/files/nunito-latin-ext-400-normal.woff2?url';
import ext500 from '@fontsource/nunito/files/nunito-latin-ext-500-normal.woff2?url';
import ext800 from '@fontsource/nunito/files/nunito-latin-ext-800-normal.woff2?url';
import vi400 from '@fontsource/nunito/files/nunito-vietnamese-400-normal.woff2?url';
import vi500 from '@fontsource/nunito/files/nunito-vietnamese-500-normal.woff2?url';
import vi800 from '@fontsource/nunito/files/nunito-vietnamese-800-normal.woff2?url';
import type { GpuFontFace } from './protocol';

const LATIN = 'U+0000-00FF,U+0131,U+0152-0153,U+02BB-02BC,U+02C6,U+02DA,U+02DC,U+0304,U+0308,U+0329,U+2000-206F,U+20AC,U+2122,U+2191,U+2193,U+2212,U+2215,U+FEFF,U+FFFD';
const EXT = 'U+0100-02BA,U+02BD-02C5,U+02C7-02CC,U+02CE-02D7,U+02DD-02FF,U+0304,U+0308,U+0329,U+1D00-1DBF,U+1E00-1E9F,U+1EF2-1EFF,U+2020,U+20A0-20AB,U+20AD-20C0,U+2113,U+2C60-2C7F,U+A720-A7FF';
const VI = 'U+0102-0103,U+0110-0111,U+0128-0129,U+0168-0169,U+01A0-01A1,U+01AF-01B0,U+0300-0301,U+0303-0304,U+0308-0309,U+0323,U+0329,U+1EA0-1EF9,U+20AB';

export function nunitoFaces(abs: (u: string) => string): GpuFontFace[] {
  const faces: [string, string, string][] = [
    [latin400, '400', LATIN],
    [latin500, '500', LATIN],
    [latin800, '800', LATIN],
    [ext400, '400', EXT],
    [ext500, '500', EXT],
    [ext800, '800', EXT],
    [vi400, '400', VI],
    [vi500, '500', VI],
    [vi800, '800', VI],
  ];
  return faces.map(([url, weight, unicodeRange]) => ({ url: abs(url), weight, unicodeRange }));
}
