// Who may write in a group's chat: its members while inside a running group.

import type { World } from '../../world';
import { activityOf, groupOf, placeOf } from './state';

/** The reason a student's group message is refused, or null. */
export function groupChatRefusalOf(world: World, sessionId: string, accountId: string, groupId: string): string | null {
  const a = activityOf(world, sessionId);
  if (!a || a.status !== 'RUNNING') return 'GROUP_ENDED';
  if (groupOf(a, accountId)?.id !== groupId) return 'NOT_IN_GROUP';
  const p = placeOf(a, accountId);
  if (!p.entered && (p.declinedAt !== null || p.atMainSince !== null)) return 'GROUP_CHAT_BLOCKED';
  return null;
}
