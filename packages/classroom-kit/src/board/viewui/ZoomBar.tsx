// The student's zoom bar: out, fit (showing the zoom) and in. Only its own
// small elements re-render on view changes.

import { useCanvasText } from '../canvas/texts';
import { atMaxZoom, atMinZoom, followsLockedLead, percentOf, useDisplay, type ViewPort, type ViewUiLike } from './view-port';

export interface ViewControlProps {
  engine: ViewPort;
  state: { viewUi: ViewUiLike };
}

export function ZoomBar({ engine, state }: ViewControlProps) {
  const ui = state.viewUi;
  if (!ui.ready || followsLockedLead(ui)) return null;
  return <ZoomBarButtons engine={engine} />;
}

function ZoomBarButtons({ engine }: { engine: ViewPort }) {
  const t = useCanvasText();
  const { zoom } = useDisplay(engine);
  const n = percentOf(zoom);
  return (
    <div className="bzoom" role="group" aria-label={t('zoomGroup')}>
      <button type="button" className="bzoom__btn" aria-label={t('zoomOut')} title={t('zoomOut')} disabled={atMinZoom(zoom)} onClick={() => engine.zoomStep?.(-1)}>
        −
      </button>
      <button type="button" className="bzoom__fit" aria-label={t('zoomFit', { n })} title={t('zoomFitTitle')} onClick={() => engine.zoomFit?.()}>
        {n}%
      </button>
      <button type="button" className="bzoom__btn" aria-label={t('zoomIn')} title={t('zoomIn')} disabled={atMaxZoom(zoom)} onClick={() => engine.zoomStep?.(1)}>
        +
      </button>
    </div>
  );
}
