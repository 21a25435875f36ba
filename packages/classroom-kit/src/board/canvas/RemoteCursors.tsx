// Other writers' cursors: the last point of their newest live stroke while
// it is in view, faded after 2 s without a point and dropped after 6 s.
// Re-rendered every second while anyone writes or a cursor shows, on its
// own, so the canvas does not.

import { useEffect, useState } from 'react';
import type { BoardEngine } from '../engine/engine';
import type { EngineState } from '../engine/types';
import { CURSOR_TICK_MS } from './constants';
import { inView, overlayAt } from './coords';
import { useDisplay } from '../viewui/view-port';
import { TAG_NAME_MAX, clipText } from '../../logic/clip-text';

/** Yellow dots would vanish on the white page. */
export const cursorColor = (color: string): string => (color === 'yellow' || color.toUpperCase() === '#FFD400' ? 'blue' : color);

export function RemoteCursors({ engine, state }: { engine: BoardEngine; state: EngineState }) {
  const [, tick] = useState(0);
  const view = useDisplay(engine);
  const list = engine.cursors().filter((c) => inView(view, c.x, c.y));
  // A faded cursor stays until it is dropped, after the writer has stopped:
  // keep ticking while one is shown, not only while someone writes.
  const ticking = state.writingUids.length > 0 || list.length > 0;
  useEffect(() => {
    if (!ticking) return;
    const h = setInterval(() => tick((n) => n + 1), CURSOR_TICK_MS);
    return () => clearInterval(h);
  }, [ticking]);
  const named = state.options.showAuthors;
  const palette = engine.paletteColors;
  if (list.length === 0) return null;
  return (
    <div className="bcursors" aria-hidden="true">
      {list.map((c) => {
        const at = overlayAt(view, c.x, c.y);
        const color = cursorColor(c.color);
        return (
          <div key={c.uid} className="bcursor" data-state={c.stale ? 'hidden' : 'shown'} style={{ left: `${at.left}%`, top: `${at.top}%` }}>
            <span className="bcursor__dot" style={{ background: palette[color] ?? `var(--board-ink-${color}, ${color})` }} />
            {(named || c.uid === state.perm.stage) && c.name && <span className="bcursor__name">{clipText(c.name, TAG_NAME_MAX)}</span>}
          </div>
        );
      })}
    </div>
  );
}
