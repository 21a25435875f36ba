// The band that brings a student who is out of their running group back in.

import { useEffect, useState } from 'react';
import { useRoomT } from '../../i18n/language';
import { mss } from '../activities/clock';
import type { GroupRouter } from '../router/router';
import type { HsGroupCtl } from './use-hs-group';
import { InBandPlace } from '../../screens/student-room/bands/room-bands';

export function HsRejoinBand({ ctl, router, groupName, now }: { ctl: HsGroupCtl; router: GroupRouter; groupName: string; now(): number }) {
  const t = useRoomT();
  const [left, setLeft] = useState(() => router.remainS(now()));
  useEffect(() => {
    const id = setInterval(() => setLeft(router.remainS(now())), 1000);
    return () => clearInterval(id);
  }, [router, now]);
  return (
    <InBandPlace place="group">
    <div className="hs-band" role="status" data-part="group-rejoin">
      <span>{t('grpHsMainBand', { group: groupName, time: left === null ? '–' : mss(left) })}</span>
      {ctl.rejoin ? (
        <button type="button" className="btn primary" onClick={ctl.rejoin} aria-busy={ctl.entering || undefined} disabled={ctl.entering}>
          {t('grpHsRejoin')}
        </button>
      ) : null}
    </div>
    </InBandPlace>
  );
}
