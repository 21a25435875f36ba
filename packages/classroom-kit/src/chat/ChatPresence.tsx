// Tells a chat store who is in the media room: the remote identities and
// the student's own id, sorted; only while connected, so a dropping student
// keeps the last list.
import { useEffect } from 'react';
import { useRoomPeople } from '../screens/student-room/people/context';
import type { ChatStore } from './store';

export function presenceOf(state: string, viewerId: string, remotes: readonly { identity: string }[]): string[] | null {
  if (state !== 'connected') return null;
  return [...new Set([viewerId, ...remotes.map((r) => r.identity)])].sort();
}

export function ChatPresence({ store }: { store: ChatStore }) {
  const ctx = useRoomPeople();
  const ids = ctx ? presenceOf(ctx.room.state, ctx.p.viewer.id, ctx.room.remotes) : null;
  const key = ids?.join('\n') ?? null;
  useEffect(() => {
    if (key !== null) store.setPresence(key.split('\n'));
  }, [key, store]);
  return null;
}
