// The group room's one tab: the group's name and its time, with a polite
// live region that speaks when five minutes, one minute and no time are left.

import { useEffect, useRef, useState } from 'react';
import { useRoomT } from '../../i18n/language';
import { liveSayOf, tabTimeOf, type LiveSay } from './group-room-rules';

export function HsGroupTab({ name, remainS, returnRemainS }: { name: string; remainS: number | null; returnRemainS: number | null }) {
  const t = useRoomT();
  const time = tabTimeOf(remainS, returnRemainS);
  const prev = useRef<number | null>(null);
  const [say, setSay] = useState<LiveSay | null>(null);
  useEffect(() => {
    const next = liveSayOf(prev.current, remainS);
    prev.current = remainS;
    if (next) setSay(next);
  }, [remainS]);
  return (
    <div className="hs-tabs" role="tablist">
      <button type="button" role="tab" aria-selected="true" className="hs-tab" data-part="group-tab" title={name}>
        <i className="ph ph-users-three" aria-hidden="true" />
        <span className="hs-tab-name">{name}</span>
        {time.kind !== 'none' ? <span className="hs-tab-sep" aria-hidden="true">|</span> : null}
        {time.kind === 'back' ? <span className="hs-tab-time warn" data-part="group-time">{t('grpHsBackIn', { n: time.n })}</span> : null}
        {time.kind === 'up' ? (
          <span className="hs-tab-time warn" data-part="group-time" title={t('groupsKidTimeUp')}>
            {t('groupsTimeUp')}
          </span>
        ) : null}
        {time.kind === 'left' ? (
          <span className={`hs-tab-time${time.warn ? ' warn' : ''}`} data-part="group-time" aria-label={t('grpHsLeft', { time: time.time })}>
            {time.time}
          </span>
        ) : null}
      </button>
      {time.kind === 'left' || time.kind === 'up' ? (
        <span className="sr-only" aria-live="polite" data-part="group-time-live">
          {time.kind === 'up' ? t('groupsKidTimeUp') : say && say !== 'groupsKidTimeUp' ? t(say) : ''}
        </span>
      ) : null}
    </div>
  );
}
