// Shown while the student looks around on their own: says whether the
// teacher has moved since, and brings the student back.

import { useCanvasText } from '../canvas/texts';
import type { ViewControlProps } from './ZoomBar';
import { looksOnOwn } from './view-port';

export function FollowPill({ engine, state }: ViewControlProps) {
  const t = useCanvasText();
  const ui = state.viewUi;
  if (!ui.ready || !looksOnOwn(ui)) return null;
  return (
    <div className="bfollow" role="status">
      <span className="bfollow__text">{t(ui.away ? 'teacherElsewhere' : 'ownView')}</span>
      <button type="button" className="bfollow__btn" onClick={() => engine.followTeacher?.()}>
        {t('followTeacher')}
      </button>
    </div>
  );
}
