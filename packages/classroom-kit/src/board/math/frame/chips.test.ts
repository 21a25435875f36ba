import { describe, expect, it } from 'vitest';
import type { EditChip } from '../edit-record';
import { chipViews } from './chips';

const chip = (id: string, kind = '', selected = false): EditChip => ({ id, kind, selected, x: 0, y: 0, w: 0, h: 0 });

describe('chipViews', () => {
  it.each<[string, EditChip[], unknown[]]>([
    [
      'variants show their glyph, pressed while selected',
      [chip('sqrt', 'sqrt', true), chip('cbrt', 'sqrt')],
      [
        { id: 'sqrt', glyph: '√', label: 'chip_sqrt', pressed: true, send: { cmd: 'variant', id: 'sqrt' } },
        { id: 'cbrt', glyph: '∛', label: 'chip_cbrt', pressed: false, send: { cmd: 'variant', id: 'cbrt' } },
      ],
    ],
    ['calculation and table chips stay out', [chip('col', 'calc'), chip('tbl', 'table')], []],
    ['unwrap names its own structure', [chip('unwrap', 'frac')], [{ id: 'unwrap', glyph: null, label: 'unwrap', what: 'what_frac', pressed: false, send: { cmd: 'unwrap' } }]],
    [
      'unwrap takes the structure from the row',
      [chip('pow2', 'pow'), chip('unwrap')],
      [
        { id: 'pow2', glyph: 'x²', label: 'chip_pow2', pressed: false, send: { cmd: 'variant', id: 'pow2' } },
        { id: 'unwrap', glyph: null, label: 'unwrap', what: 'what_pow', pressed: false, send: { cmd: 'unwrap' } },
      ],
    ],
    ['paste chips show their whole label', [chip('paste_text', 'paste')], [{ id: 'paste_text', glyph: null, label: 'chip_paste_text', pressed: false, send: { cmd: 'variant', id: 'paste_text' } }]],
    ['unknown chips are left out', [chip('mystery', 'cmd')], []],
  ])('%s', (_, chips, want) => expect(chipViews(chips)).toEqual(want));
});
