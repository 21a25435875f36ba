import { describe, expect, it } from 'vitest';
import type { MathLayout } from '../math/layout-record';
import { paintMath, type Paint2D } from '../math/paint';
import { textFont } from '../model/runs';
import { PLACEHOLDER_LABEL_WEIGHT } from '../render/constants';
import { WORKER_FONT } from './protocol';
import { EXT, LATIN, VI, workerFaces } from './worker-fonts';

const faces = workerFaces((u) => `https://app.test/${u}`);

/** The fonts a formula's glyphs are painted in, read from the painter itself. */
function glyphFonts(): string[] {
  const fonts: string[] = [];
  const ctx = new Proxy({} as Paint2D, {
    set: (_t, k, v) => {
      if (k === 'font') fonts.push(String(v));
      return true;
    },
    get: (_t, k) => (k === 'font' ? '' : () => undefined),
  });
  const glyph = (font: 'text' | 'italic' | 'math', bold: boolean) => ({ tag: 'glyph' as const, font, bold, cp: 0x78, x: 0, y: 0, size: 1000 });
  const items = (['text', 'italic', 'math'] as const).flatMap((f) => [glyph(f, false), glyph(f, true)]);
  paintMath(ctx, { items, slots: [] } as unknown as MathLayout, { x: 0, y: 0, k: 20, color: '#000' });
  return fonts;
}

/** Style, weight and first family of a canvas font. */
function parse(font: string): { style: string; weight: string; family: string } {
  const m = /^(italic )?(\d+) [\d.]+px "?([^",]+)"?/.exec(font);
  if (!m) throw new Error(`unreadable font ${font}`);
  return { style: m[1] ? 'italic' : 'normal', weight: m[2]!, family: m[3]! };
}

const cases: [string, string][] = [
  ['a plain text run', textFont({ bold: false, italic: false }, 20, WORKER_FONT)],
  ['an italic text run', textFont({ bold: false, italic: true }, 20, WORKER_FONT)],
  ['a bold text run', textFont({ bold: true, italic: false }, 20, WORKER_FONT)],
  ['a bold italic text run', textFont({ bold: true, italic: true }, 20, WORKER_FONT)],
  ['the image placeholder label', `${PLACEHOLDER_LABEL_WEIGHT} 16px ${WORKER_FONT}`],
  ...[...new Set(glyphFonts())].map((f): [string, string] => ['a formula glyph', f]),
];

describe('the faces the render worker registers', () => {
  it.each(cases)('has %s (%s) as a face of its own in every subset', (_what, font) => {
    const want = parse(font);
    const own = faces.filter((f) => (f.family ?? 'Nunito') === want.family && (f.style ?? 'normal') === want.style && f.weight === want.weight);
    // The formula symbol face is one file for every character.
    const ranges = want.family === 'Vantor Math' ? [undefined] : [LATIN, EXT, VI];
    expect(own.map((f) => f.unicodeRange).sort()).toEqual([...ranges].sort());
  });
});
