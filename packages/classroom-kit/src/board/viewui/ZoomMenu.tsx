// The compact zoom control of the student's bottom row: a button with the
// zoom that opens a small menu. Zoom in and out keep the menu open for
// repeated presses; fit closes it.

import { useRef, useState } from 'react';
import { FloatMenu } from '../../components/float-menu';
import { useCanvasText } from '../canvas/texts';
import type { ViewControlProps } from './ZoomBar';
import { atMaxZoom, atMinZoom, followsLockedLead, percentOf, useDisplay, type ViewPort } from './view-port';

export function ZoomMenu({ engine, state }: ViewControlProps) {
  const t = useCanvasText();
  const ui = state.viewUi;
  if (!ui.ready) return null;
  if (followsLockedLead(ui)) return <span className="bzoom-pill">{t('following')}</span>;
  return <ZoomMenuButton engine={engine} />;
}

function ZoomMenuButton({ engine }: { engine: ViewPort }) {
  const t = useCanvasText();
  const { zoom } = useDisplay(engine);
  const n = percentOf(zoom);
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  return (
    <>
      <button
        ref={button}
        type="button"
        className="bzoom-menu"
        aria-label={t('zoomMenu', { n })}
        title={t('zoomGroup')}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        {n}% ▾
      </button>
      {open && (
        <FloatMenu anchor={button.current} label={t('zoomMenu', { n })} onClose={() => setOpen(false)}>
          {!atMaxZoom(zoom) && (
            <button type="button" role="menuitem" onClick={() => engine.zoomStep?.(1)}>
              {t('zoomIn')}
            </button>
          )}
          {!atMinZoom(zoom) && (
            <button type="button" role="menuitem" onClick={() => engine.zoomStep?.(-1)}>
              {t('zoomOut')}
            </button>
          )}
          {n !== 100 && (
            <button
              type="button"
              role="menuitem"
              onClick={() => {
                engine.zoomFit?.();
                setOpen(false);
              }}
            >
              {t('zoomFit100')}
            </button>
          )}
        </FloatMenu>
      )}
    </>
  );
}
