// The class's answer to the media room's leave: nothing (left on purpose, or
// the stay is already over), the group router, a notice, or the rejoin loop
// from the lost mark.

import type { LeaveReason } from '@moravine/classroom-kit/logic/reconnect';
import { mediaLeaveOf, type MediaLeave } from './after-leave';

export interface MediaLeftPorts {
  /** No join is stored any more (removed, left): a late leave changes nothing. */
  stayOver(): boolean;
  byChoice(): boolean;
  inGroup(): boolean;
  now(): number;
  /** The server moved the student between rooms. */
  group(): void;
  ended(): void;
  switched(): void;
  /** The room screen gets no connection until the loop ends. */
  rejoin(lostAt: number): void;
}

export function onMediaLeft(reason: LeaveReason, lostSince: number | undefined, p: MediaLeftPorts): MediaLeave['kind'] | 'over' {
  if (p.stayOver()) return 'over';
  const left = mediaLeaveOf(reason, { byChoice: p.byChoice(), inGroup: p.inGroup(), mark: lostSince, now: p.now() });
  if (left.kind === 'group') p.group();
  else if (left.kind === 'notice') (left.notice === 'ended' ? p.ended : p.switched)();
  else if (left.kind === 'rejoin') p.rejoin(left.lostAt);
  return left.kind;
}
