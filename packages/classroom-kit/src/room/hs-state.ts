// The student's own group state: what the main room offers them right now.

import type { GroupTier } from '../logic/group-tier';
import type { InviteKind, MyGroupView } from './groups/types';

export interface HsInvite {
  key: string;
  kind: InviteKind;
  /** Tier EARLY: joins without a card. */
  auto: boolean;
  /** Tier UPPER: may put it off. */
  canLater: boolean;
}

export interface HsGroupState {
  running: boolean;
  has: boolean;
  entered: boolean;
  invite: HsInvite | null;
  choose: boolean;
  rejoin: boolean;
  arranging: boolean;
  showReturn: boolean;
  canReturn: boolean;
  ended: boolean;
}

export function inviteKeyOf(my: Pick<MyGroupView, 'activityId' | 'invitedAt' | 'inviteKind'>): string {
  return [my.activityId, my.invitedAt ?? '', my.inviteKind ?? ''].join(':');
}

export function enteredOf(my: MyGroupView | null): boolean {
  if (!my || !my.group) return false;
  return my.entered ?? true;
}

/**
 * `later`: the key the student put off on this device (or whose automatic entry
 * failed); `stale`: a key whose countdown had already run out when first seen.
 */
export function hsGroupStateOf(my: MyGroupView | null, tier: GroupTier, later: string | null, stale: string | null): HsGroupState {
  const running = my?.status === 'RUNNING';
  const has = running && !!my?.group;
  const entered = enteredOf(my);
  let invite: HsInvite | null = null;
  if (my && has && !entered && my.inviteKind) {
    const key = inviteKeyOf(my);
    const deferred = key === later || (tier === 'UPPER' && key === stale);
    if (!deferred) invite = { key, kind: my.inviteKind, auto: tier === 'EARLY', canLater: tier === 'UPPER' };
  }
  const choose = running && !my?.group && (my?.chooseGroups.length ?? 0) > 0;
  return {
    running,
    has,
    entered,
    invite,
    choose,
    rejoin: has && !entered && !invite,
    arranging: running && !my?.group && !choose,
    showReturn: tier !== 'EARLY',
    canReturn: tier !== 'EARLY' && !!my?.allowReturn,
    ended: my?.status === 'ENDED' && !!my.group,
  };
}
