// The faces formulas are drawn in, registered with the document from the
// very files the engine's metrics were generated from.

import vantorMath from '../../../../board-math/fonts/vantor-math.woff2?url';
import latin400 from '@fontsource/nunito/files/nunito-latin-400-italic.woff2?url';
import latin800 from '@fontsource/nunito/files/nunito-latin-800-italic.woff2?url';
import latinExt400 from '@fontsource/nunito/files/nunito-latin-ext-400-italic.woff2?url';
import latinExt800 from '@fontsource/nunito/files/nunito-latin-ext-800-italic.woff2?url';
import viet400 from '@fontsource/nunito/files/nunito-vietnamese-400-italic.woff2?url';
import viet800 from '@fontsource/nunito/files/nunito-vietnamese-800-italic.woff2?url';

const LATIN =
  'U+0000-00FF, U+0131, U+0152-0153, U+02BB-02BC, U+02C6, U+02DA, U+02DC, U+0304, U+0308, U+0329, U+2000-206F, U+20AC, U+2122, U+2191, U+2193, U+2212, U+2215, U+FEFF, U+FFFD';
const LATIN_EXT =
  'U+0100-02BA, U+02BD-02C5, U+02C7-02CC, U+02CE-02D7, U+02DD-02FF, U+0304, U+0308, U+0329, U+1D00-1DBF, U+1E00-1E9F, U+1EF2-1EFF, U+2020, U+20A0-20AB, U+20AD-20C0, U+2113, U+2C60-2C7F, U+A720-A7FF';
const VIETNAMESE =
  'U+0102-0103, U+0110-0111, U+0128-0129, U+0168-0169, U+01A0-01A1, U+01AF-01B0, U+0300-0301, U+0303-0304, U+0308-0309, U+0323, U+0329, U+1EA0-1EF9, U+20AB';

export interface MathFace {
  family: string;
  url: string;
  style: 'normal' | 'italic';
  weight: string;
  unicodeRange?: string;
}

/** "Nunito" itself comes with the application's styles. */
export const MATH_FACES: readonly MathFace[] = [
  { family: 'Vantor Math', url: vantorMath, style: 'normal', weight: '400' },
  { family: 'Nunito Math Italic', url: latin400, style: 'italic', weight: '400', unicodeRange: LATIN },
  { family: 'Nunito Math Italic', url: latinExt400, style: 'italic', weight: '400', unicodeRange: LATIN_EXT },
  { family: 'Nunito Math Italic', url: viet400, style: 'italic', weight: '400', unicodeRange: VIETNAMESE },
  { family: 'Nunito Math Italic', url: latin800, style: 'italic', weight: '800', unicodeRange: LATIN },
  { family: 'Nunito Math Italic', url: latinExt800, style: 'italic', weight: '800', unicodeRange: LATIN_EXT },
  { family: 'Nunito Math Italic', url: viet800, style: 'italic', weight: '800', unicodeRange: VIETNAMESE },
];

interface FontSet {
  add(face: FontFace): unknown;
}

let registered = false;

/** Adds the faces to the document once; without FontFace (a worker, tests) nothing. */
export function registerMathFonts(fonts: FontSet | undefined): void {
  if (registered || !fonts || typeof FontFace !== 'function') return;
  registered = true;
  for (const f of MATH_FACES) {
    const descriptors: FontFaceDescriptors = { style: f.style, weight: f.weight, display: 'swap' };
    if (f.unicodeRange) descriptors.unicodeRange = f.unicodeRange;
    fonts.add(new FontFace(f.family, `url(${f.url}) format('woff2')`, descriptors));
  }
}
