// The invitation card: a 10 s countdown that joins by itself at 0, frozen
// while offline, and not ticking while the page is hidden.

import { useEffect, useRef, useState } from 'react';
import { useRoomT } from '../../i18n/language';
import { givenName } from '../../logic/names';
import type { GroupTier } from '../../logic/group-tier';
import { GROUP_INVITE_S } from '../groups/constants';
import { inviteRemainS } from '../groups/timing';
import type { MyGroupView } from '../groups/types';
import type { GroupRouter } from '../router/router';
import { InviteCountdown } from './invite-countdown';
import type { HsGroupCtl } from './use-hs-group';

export interface HsInviteCardProps {
  ctl: HsGroupCtl;
  my: MyGroupView;
  router: GroupRouter;
  tier: GroupTier;
  viewerId: string;
  offline: boolean;
  /** Monotonic ms (the router's clock). */
  now(): number;
  /** Device clock ms, for counting on after the network returns. */
  deviceNow?: () => number;
}

function hidden(): boolean {
  return typeof document !== 'undefined' && document.visibilityState === 'hidden';
}

export function HsInviteCard(p: HsInviteCardProps) {
  const t = useRoomT();
  const inv = p.ctl.state.invite!;
  const count = useRef<{ key: string; c: InviteCountdown } | null>(null);
  if (count.current?.key !== inv.key) count.current = { key: inv.key, c: new InviteCountdown() };
  const deviceNow = p.deviceNow ?? Date.now;
  const read = () => count.current!.c.tick(p.offline, inviteRemainS(p.my.invitedAt, p.my.serverNow, p.router.elapsedMs(p.now())), deviceNow());
  const [left, setLeft] = useState(read);
  const joined = useRef<string | null>(null);
  const primary = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    setLeft(read());
    const id = setInterval(() => {
      if (!hidden()) setLeft(read());
    }, 1000);
    const onVis = () => {
      if (!hidden()) setLeft(read());
    };
    document.addEventListener('visibilitychange', onVis);
    return () => {
      clearInterval(id);
      document.removeEventListener('visibilitychange', onVis);
    };
    // read() closes over the latest props; restart the tick when they change
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [inv.key, p.offline, p.my]);

  useEffect(() => primary.current?.focus(), [inv.key]);

  const join = () => {
    if (joined.current === inv.key) return;
    joined.current = inv.key;
    p.ctl.enter?.();
  };
  useEffect(() => {
    if (left === 0 && !p.offline && !hidden()) join();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [left, p.offline]);

  const g = p.my.group!;
  const names = g.members.filter((m) => m.id !== p.viewerId).map((m) => (m.id === g.leaderId ? `★ ${givenName(m.fullName, true)}` : givenName(m.fullName, true)));
  const taskLine =
    inv.kind === 'REOPEN'
      ? p.my.nextTask
        ? t('grpHsInviteKeptNext', { next: p.my.nextTask })
        : t('grpHsInviteKept')
      : p.my.task
        ? t('grpHsInviteTask', { min: p.my.durationMinutes ?? 0, task: p.my.task.split('\n')[0]!.trim() })
        : null;
  const fill = Math.round(((GROUP_INVITE_S - Math.min(GROUP_INVITE_S, left)) / GROUP_INVITE_S) * 100);
  return (
    <div
      className="hs-invite"
      role="dialog"
      aria-modal="false"
      data-part="group-invite"
      data-left={left}
      onKeyDown={(e) => {
        if (e.key === 'Escape' && inv.canLater && !p.ctl.entering) p.ctl.later?.();
      }}
    >
      <div className="hs-invite-ring" data-fill={fill} style={{ ['--fill' as string]: `${fill}%` }} aria-hidden="true">
        {left}
      </div>
      <h2>{t(inv.kind === 'REOPEN' ? 'grpHsInviteReopen' : 'grpHsInviteNew', { group: g.name })}</h2>
      {names.length > 0 ? (
        <p className="hs-invite-with">
          {t('grpHsInviteWith', { names: names.join(', ') })}
          {g.leaderId ? <span className="sr-only">{t('grpLeaderAria', { name: givenName(g.members.find((m) => m.id === g.leaderId)?.fullName ?? '', true) })}</span> : null}
        </p>
      ) : null}
      {taskLine ? <p className="hs-invite-task">{taskLine}</p> : null}
      {inv.kind === 'NEW' && p.my.attachments.length > 0 ? (
        <ul className="hs-invite-att">
          {p.my.attachments.map((a) => (
            <li key={a.id}>
              <i className="ph ph-file" aria-hidden="true" />
              <span>{a.kind === 'CURRENT_PAGE' || !a.title ? t('grpHsOpenPage') : a.title}</span>
              <small>{t(p.tier === 'EARLY' ? 'grpHsInviteAttLittle' : 'grpHsInviteAtt', { count: a.pageIds.length })}</small>
            </li>
          ))}
        </ul>
      ) : null}
      <button ref={primary} type="button" className="btn primary" onClick={join} disabled={p.ctl.entering}>
        {t(inv.kind === 'REOPEN' ? 'grpHsRejoin' : 'grpHsJoinNow')}
      </button>
      {inv.canLater && p.ctl.later ? (
        <button type="button" className="btn" onClick={p.ctl.later} disabled={p.ctl.entering}>
          {t('grpHsLater')}
        </button>
      ) : null}
      <p className="hs-invite-hint" aria-live="polite">
        {t('hsAutoIn', { count: left })}
      </p>
    </div>
  );
}
