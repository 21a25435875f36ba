// The shape menu: five columns in three rows, and the sides row of the
// regular polygon.

import { SIDES_MAX, SIDES_MIN, type ShapeKind } from '../model/vocab';
import type { Translate } from '../screens/texts';
import type { ToolbarEngine, ToolbarState } from '../student-ui/engine-port';
import { ShapeGlyph } from '../student-ui/glyphs';
import { SHAPE_ROWS, shapeLabel } from '../student-ui/shapes';

export interface ShapePickerProps {
  t: Translate;
  engine: ToolbarEngine;
  state: Pick<ToolbarState, 'tool' | 'shape' | 'sides'>;
  close: () => void;
}

export function ShapePicker({ t, engine, state: s, close }: ShapePickerProps) {
  const held = s.tool === 'shape' ? s.shape : null;
  const pick = (kind: ShapeKind) => {
    engine.setShape(kind);
    // The polygon stays open for its number of sides.
    if (kind !== 'regular_polygon') close();
  };
  return (
    <div className="bst-pop bst-shape-pop" data-rail-pop="shape" role="dialog" aria-label={t('toolShape')}>
      <div className="bst-shape-grid">
        {SHAPE_ROWS.map((row, r) => (
          <div key={r} className="bst-shape-row">
            {row.map((g) => (
              <div key={g.key} role="group" aria-label={t(g.key)} className="bst-shape-group">
                {g.shapes.map((kind) => (
                  <button
                    key={kind}
                    type="button"
                    className="bst-shape-cell"
                    aria-label={shapeLabel(t, kind)}
                    title={shapeLabel(t, kind)}
                    aria-pressed={held === kind}
                    onClick={() => pick(kind)}
                  >
                    <ShapeGlyph kind={kind} sides={s.sides} />
                  </button>
                ))}
              </div>
            ))}
          </div>
        ))}
      </div>
      {held === 'regular_polygon' && (
        <div className="bst-pop-row bst-sides" role="group" aria-label={shapeLabel(t, 'regular_polygon', s.sides)}>
          <button type="button" className="bst-pop-btn" aria-label={t('sidesLess')} title={t('sidesLess')} disabled={s.sides <= SIDES_MIN} onClick={() => engine.setSides(s.sides - 1)}>
            −
          </button>
          <span className="bst-sides-n" aria-live="polite">
            {t('sidesCount', { n: s.sides })}
          </span>
          <button type="button" className="bst-pop-btn" aria-label={t('sidesMore')} title={t('sidesMore')} disabled={s.sides >= SIDES_MAX} onClick={() => engine.setSides(s.sides + 1)}>
            +
          </button>
        </div>
      )}
    </div>
  );
}
