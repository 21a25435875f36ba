// The row of variant chips under an in-place formula: which chips show,
// what each reads and what it sends.

import type { EditChip, EditCommand } from '../edit-record';
import type { FrameTextKey } from './texts';

const GLYPHS: Readonly<Record<string, string>> = {
  sqrt: '√',
  cbrt: '∛',
  nroot: 'ⁿ√',
  pow2: 'x²',
  pow3: 'x³',
  pown: 'xⁿ',
  sub1: 'x₁',
  sub12: 'x₁,₂',
  frac: 'a/b',
  mixed: 'a b/c',
  div: 'a : b',
  paren: '( )',
  bracket: '[ ]',
  brace: '{ }',
  vec: '→',
  overline: '‾',
  angle: '∠',
};
const WHAT = new Set(['sqrt', 'pow', 'sub', 'frac', 'group', 'accent']);
const WHOLE = new Set(['paste_text', 'paste_formula']);

export interface ChipView {
  id: string;
  /** What the chip shows: a glyph, or its whole label when null. */
  glyph: string | null;
  label: FrameTextKey;
  vars?: Record<string, string>;
  /** For an unwrap chip: the structure's name key. */
  what?: FrameTextKey;
  pressed: boolean;
  send: EditCommand;
}

/** The chips shown: those of the output except the calculation and table ones. */
export function chipViews(chips: readonly EditChip[]): ChipView[] {
  const shown = chips.filter((c) => c.kind !== 'calc' && c.kind !== 'table');
  const out: ChipView[] = [];
  for (const c of shown) {
    if (c.id === 'unwrap') {
      const kind = WHAT.has(c.kind) ? c.kind : shown.find((o) => o !== c && WHAT.has(o.kind))?.kind;
      out.push({ id: c.id, glyph: null, label: 'unwrap', ...(kind ? { what: `what_${kind}` as FrameTextKey } : {}), pressed: false, send: { cmd: 'unwrap' } });
      continue;
    }
    const known = GLYPHS[c.id] !== undefined || WHOLE.has(c.id);
    if (!known) continue;
    out.push({ id: c.id, glyph: GLYPHS[c.id] ?? null, label: `chip_${c.id}` as FrameTextKey, pressed: c.selected, send: { cmd: 'variant', id: c.id } });
  }
  return out;
}
