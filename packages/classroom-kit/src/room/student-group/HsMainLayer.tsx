// What the main room shows about groups: the rejoin band, the invitation
// card, the closing sheet, the chooser and the offline cover.

import { useEffect } from 'react';
import { createPortal } from 'react-dom';
import { useRoomT } from '../../i18n/language';
import type { StudentRoomGroups } from '../groups/room-groups';
import type { GroupRouter } from '../router/router';
import type { ToastSpec } from '../../screens/student-room/toast-slot';
import { HsChooseCard } from './HsChooseCard';
import { HsClosingSheet } from './HsClosingSheet';
import { HsGroupRoom, type HsGroupRoomProps } from './HsGroupRoom';
import { HsInviteCard } from './HsInviteCard';
import { HsMainPills } from './HsMainPills';
import { HsRejoinBand } from './HsRejoinBand';
import { useHsGroup } from './use-hs-group';
import { useRouterState } from './use-router-state';
import './student-group.css';

const monotonic = () => performance.now();
const NO_ACTIONS = {};

export interface HsMainLayerProps {
  router: GroupRouter;
  groups: StudentRoomGroups;
  viewerId: string;
  toast(t: ToastSpec): void;
  now?: () => number;
  /** The group room shows instead of the main room: the controller keeps watching, nothing is drawn. */
  hidden?: boolean;
  /** While hidden, the group room drawn into `host` with this controller. */
  /** Told whether a group card or sheet is up over the main room (the invitation, the chooser, the closing sheet). */
  onOverlay?(up: boolean): void;
  groupRoom?: (Omit<HsGroupRoomProps, 'ctl' | 'router' | 'now' | 'viewerId' | 'tier' | 'offline'> & { host: HTMLElement | null }) | null;
}

export function HsMainLayer({ router, groups, viewerId, toast, now = monotonic, hidden = false, groupRoom = null, onOverlay }: HsMainLayerProps) {
  const t = useRoomT();
  const rs = useRouterState(router);
  const tier = groups.tier ?? 'UPPER';
  const offline = groups.offline === true;
  const my = rs.my;
  const ctl = useHsGroup({ router, my, tier, offline, actions: groups.actions ?? NO_ACTIONS, toast, now });
  const st = ctl.state;
  const card = !!(my && st.invite && !st.invite.auto && ctl.enter && my.group);
  const chooser = !card && st.choose && !!my;
  const overlayUp = !hidden && (card || chooser || !!ctl.closing);
  useEffect(() => onOverlay?.(overlayUp), [overlayUp, onOverlay]);
  if (hidden) {
    if (!groupRoom?.host) return null;
    const { host, ...room } = groupRoom;
    return createPortal(<HsGroupRoom {...room} ctl={ctl} router={router} now={now} viewerId={viewerId} tier={tier} offline={offline} />, host);
  }
  return (
    <div className="hs-layer" data-part="groups" data-phase={rs.phase}>
      {st.rejoin && my?.group ? <HsRejoinBand ctl={ctl} router={router} groupName={my.group.name} now={now} /> : null}
      {card ? <HsInviteCard ctl={ctl} my={my!} router={router} tier={tier} viewerId={viewerId} offline={offline} now={now} /> : null}
      {ctl.closing ? <HsClosingSheet closing={ctl.closing} tier={tier} starsSince={groups.starsSince} onClose={ctl.dismissClosing} /> : null}
      {chooser ? <HsChooseCard ctl={ctl} my={my!} /> : null}
      {offline && st.has ? (
        <div className="hs-offline" role="status" data-part="group-offline">
          <p>{t('grpHsOffline', { place: t('grpHsOfflineClass') })}</p>
          <p>{t('grpHsOfflineKept')}</p>
        </div>
      ) : null}
    </div>
  );
}

export function HsGroupPills({ router }: { router: GroupRouter }) {
  const rs = useRouterState(router);
  const my = rs.my;
  const arranging = my?.status === 'RUNNING' && !my.group && my.chooseGroups.length === 0;
  return <HsMainPills arranging={arranging} presenting={rs.presenting} myGroupId={my?.group?.id ?? null} />;
}
