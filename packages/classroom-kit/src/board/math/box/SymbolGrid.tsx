// A grid of symbol buttons, each its picture and named by its label.

import { memo } from 'react';
import type { PackItem } from '../packs';
import { Glyph } from './Glyph';

export const SymbolGrid = memo(function SymbolGrid({ items, onPick, hold }: { items: readonly PackItem[]; onPick: (i: PackItem) => void; hold: (e: React.MouseEvent) => void }) {
  return (
    <div className="mbx-grid mbx-symbols">
      {items.map((i) => (
        <button key={i.id} type="button" className="mbx-sym" aria-label={i.label} title={i.label} onMouseDown={hold} onClick={() => onPick(i)}>
          {i.action === 'column' || i.latex === '' ? <span className="mbx-glyph-text">{i.label}</span> : <Glyph latex={i.latex} label={i.label} />}
        </button>
      ))}
    </div>
  );
});
