// Students choose their group: one button per group with its members and seats.

import { useRoomT } from '../../i18n/language';
import { givenName } from '../../logic/names';
import type { MyGroupView } from '../groups/types';
import type { HsGroupCtl } from './use-hs-group';

export function HsChooseCard({ ctl, my }: { ctl: HsGroupCtl; my: MyGroupView }) {
  const t = useRoomT();
  const cap = my.chooseCap ?? 0;
  return (
    <section className="hs-choose" role="dialog" aria-modal="false" aria-labelledby="hs-choose-t" data-part="group-choose">
      <h2 id="hs-choose-t">{t('grpHsChooseT')}</h2>
      <p>{t('grpHsChooseText', { cap })}</p>
      <ul>
        {my.chooseGroups.map((g) => (
          <li key={g.id}>
            <button
              type="button"
              className="hs-choose-group"
              data-group={g.id}
              disabled={g.full || ctl.choosing !== null || !ctl.choose}
              aria-busy={ctl.choosing === g.id || undefined}
              onClick={() => ctl.choose?.(g.id)}
            >
              <strong>{g.name}</strong>
              <span>{g.members.length ? g.members.map((m) => givenName(m.fullName, true)).join(', ') : t('grpHsChooseNone')}</span>
              <span className={g.full ? 'pill danger' : 'pill'}>{t('grpHsChooseCount', { n: g.members.length, cap })}</span>
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
