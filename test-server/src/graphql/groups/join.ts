// Which media room a token request gets: the main room, or the group's room
// for a student inside a running group, unless a test scripted another answer.

import type { World } from '../../world';
import { refusal } from '../endpoint';
import { activityOf, groupRoomName, truthRoomOf } from './state';

export interface JoinRoom {
  roomKind: 'MAIN' | 'GROUP';
  groupId: string | null;
  /** The media room's name. */
  room: string;
}

export function joinRoomOf(world: World, sessionId: string, accountId: string): JoinRoom {
  const a = activityOf(world, sessionId);
  const scripted = a?.overrides.get(accountId)?.shift();
  if (scripted === 'fail') throw refusal('INTERNAL', 'Phòng nhóm chưa sẵn sàng', { reason: 'MEDIA_NOT_READY' });
  const r = scripted ? { kind: scripted.room, groupId: scripted.groupId } : truthRoomOf(a, accountId);
  if (r.kind === 'GROUP' && r.groupId) return { roomKind: 'GROUP', groupId: r.groupId, room: groupRoomName(sessionId, r.groupId) };
  return { roomKind: 'MAIN', groupId: null, room: sessionId };
}
