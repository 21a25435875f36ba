// The layout record (`MathLayout`) as the engine writes it: lengths in
// thousandths of a board unit, origin on the baseline at the left.

import type { Reader } from '../core/wire';

export const LAYOUT_UNSUPPORTED = 1;
export const LAYOUT_HAS_RAW = 2;

export const GLYPH_FONTS = ['text', 'italic', 'math'] as const;
export type GlyphFont = (typeof GLYPH_FONTS)[number];

export const SLOT_KINDS = ['empty', 'raw'] as const;
export const CHIP_KINDS = ['frac', 'sqrt', 'script', 'group', 'env', 'accent', 'cmd'] as const;

export const BAD_ITEM_TAG = 'board-math: thẻ nét lạ (lệch ABI?)';

export type MathItem =
  | { tag: 'glyph'; font: GlyphFont; bold: boolean; cp: number; x: number; y: number; size: number }
  | { tag: 'rule'; x: number; y: number; w: number; h: number }
  | { tag: 'path'; width: number; points: number[] };

export interface MathStop {
  path: number[];
  x: number;
  top: number;
  bottom: number;
}

export interface MathBoxed {
  path: number[];
  kind: string;
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface MathLayout {
  unsupported: boolean;
  hasRaw: boolean;
  w: number;
  ascent: number;
  descent: number;
  size: number;
  snapDx: number;
  snapDy: number;
  /** 16 hexadecimal digits, high word first. */
  hash: string;
  items: MathItem[];
  stops: MathStop[];
  slots: MathBoxed[];
  chips: MathBoxed[];
}

const hex8 = (v: number): string => (v >>> 0).toString(16).padStart(8, '0');

function kindOf(list: readonly string[], code: number): string {
  const kind = list[code];
  if (kind === undefined) throw new RangeError(BAD_ITEM_TAG);
  return kind;
}

function item(r: Reader): MathItem {
  const tag = r.u8();
  switch (tag) {
    case 1: {
      const font = GLYPH_FONTS[r.u8()];
      if (!font) throw new RangeError(BAD_ITEM_TAG);
      return { tag: 'glyph', font, bold: r.bool(), cp: r.u32(), x: r.i32(), y: r.i32(), size: r.i32() };
    }
    case 2:
      return { tag: 'rule', x: r.i32(), y: r.i32(), w: r.i32(), h: r.i32() };
    case 3: {
      const width = r.i32();
      const n = r.u32();
      if (n * 8 > r.left) throw new RangeError(BAD_ITEM_TAG);
      const points = new Array<number>(n * 2);
      for (let i = 0; i < n * 2; i++) points[i] = r.i32();
      return { tag: 'path', width, points };
    }
    default:
      throw new RangeError(BAD_ITEM_TAG);
  }
}

function list<T>(r: Reader, read: (r: Reader) => T): T[] {
  const n = r.u32();
  // Each element takes at least one byte.
  if (n > r.left) throw new RangeError(BAD_ITEM_TAG);
  const out = new Array<T>(n);
  for (let i = 0; i < n; i++) out[i] = read(r);
  return out;
}

const boxed = (kinds: readonly string[]) => (r: Reader): MathBoxed => ({
  path: r.u32s(),
  kind: kindOf(kinds, r.u8()),
  x: r.i32(),
  y: r.i32(),
  w: r.i32(),
  h: r.i32(),
});

/** Throws on a record that does not decode (the caller turns it into `abi`). */
export function readLayout(r: Reader): MathLayout {
  const flags = r.u8();
  const w = r.i32();
  const ascent = r.i32();
  const descent = r.i32();
  const size = r.i32();
  const snapDx = r.i32();
  const snapDy = r.i32();
  const lo = r.u32();
  const hi = r.u32();
  return {
    unsupported: (flags & LAYOUT_UNSUPPORTED) !== 0,
    hasRaw: (flags & LAYOUT_HAS_RAW) !== 0,
    w,
    ascent,
    descent,
    size,
    snapDx,
    snapDy,
    hash: hex8(hi) + hex8(lo),
    items: list(r, item),
    stops: list(r, (q) => ({ path: q.u32s(), x: q.i32(), top: q.i32(), bottom: q.i32() })),
    slots: list(r, boxed(SLOT_KINDS)),
    chips: list(r, boxed(CHIP_KINDS)),
  };
}
