// Group pills in the main room's status cluster.

import { useRoomT } from '../../i18n/language';

export function HsMainPills({ arranging, presenting, myGroupId }: { arranging: boolean; presenting: { groupId: string; name: string } | null; myGroupId: string | null }) {
  const t = useRoomT();
  return (
    <>
      {arranging ? <span className="pill" data-part="group-arranging">{t('hsArranging')}</span> : null}
      {presenting ? (
        <span className="pill" data-part="group-presenting">
          {presenting.groupId === myGroupId ? t('hsPresentMine') : presenting.name ? t('hsPresentOther', { group: presenting.name }) : t('hsPresentSome')}
        </span>
      ) : null}
    </>
  );
}
