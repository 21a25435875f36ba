// The group room's status pills: a visiting teacher, the help call waiting,
// a teacher speaking to every group.

import { useRoomT } from '../../i18n/language';
import type { MyGroupView } from '../groups/types';
import { calledPillOf, visitBandOf } from './group-room-rules';

export function HsRoomPills({ my, assistantId }: { my: MyGroupView; assistantId: string | null }) {
  const t = useRoomT();
  const visit = visitBandOf(my.visitors, assistantId);
  return (
    <>
      {visit ? (
        <span className={`pill${visit.open ? ' primary' : ''}`} data-part="group-visit" title={t(visit.full)}>
          <span aria-hidden="true">{t(visit.pill)}</span>
          <span className="sr-only">{t(visit.full)}</span>
        </span>
      ) : null}
      {calledPillOf(my.handUp, my.visitors) ? (
        <span className="pill warn" data-part="group-called">
          {t('grpHsCalled')}
        </span>
      ) : null}
      {my.broadcasting ? (
        <span className="pill" data-part="group-voice" title={t('grpHsBandVoice')}>
          {t('hsVoiceAll')}
        </span>
      ) : null}
    </>
  );
}
