// The chat of the student's group while they are inside it: one store per
// group, over the group's messages, fed by the realtime group rows.

import { useEffect, useState, useSyncExternalStore } from 'react';
import type { ApolloClient } from '@apollo/client';
import { groupChatSession } from '@moravine/classroom-kit/chat/group';
import { localChatOutbox } from '@moravine/classroom-kit/chat/outbox';
import { ChatStore } from '@moravine/classroom-kit/chat/store';
import type { GroupRouter } from '@moravine/classroom-kit/room/router/router';
import { chatBackend } from '../lib/chat/backend';
import { CHAT_RT_SPREAD_MS } from './room-chat';

const noSub = () => () => {};

/** The group the student is inside, from the router; null outside a group. */
export function useInsideGroupId(router: GroupRouter | null | undefined): string | null {
  return useSyncExternalStore(router ? router.subscribe : noSub, () => {
    const s = router?.getState();
    return s && s.my?.status === 'RUNNING' && s.current.kind === 'GROUP' ? s.current.groupId : null;
  });
}

export function useGroupChat(client: ApolloClient, sessionId: string, me: { id: string; fullName: string } | null, groupId: string | null): ChatStore | null {
  const [store, setStore] = useState<ChatStore | null>(null);
  useEffect(() => {
    if (!me?.id || !groupId) return;
    const s = new ChatStore(chatBackend(client, sessionId, groupId), {
      me: { id: me.id, fullName: me.fullName, gender: null },
      role: 'STUDENT',
      joinedAt: new Date().toISOString(),
      outbox: localChatOutbox(`${sessionId}.${groupId}`, me.id),
      rtSpreadMs: CHAT_RT_SPREAD_MS,
    });
    s.setSession(groupChatSession({ chatLastSeq: 0, muted: false, sessionEnded: false }));
    s.start();
    setStore(s);
    return () => {
      s.stop();
      setStore(null);
    };
  }, [client, sessionId, me?.id, me?.fullName, groupId]);
  return store;
}
