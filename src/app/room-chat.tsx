// The class chat of one room entry: its store over GraphQL, fed by every
// session read and the realtime rows, and the chat's button and panel as the
// room shows them until the dock carries the button.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import type { ApolloClient } from '@apollo/client';
import { ChatButton, ChatPanel, ChatPeek } from '@moravine/classroom-kit/chat/index';
import { chatPanelOf, useChatPanel } from '@moravine/classroom-kit/chat/hooks';
import type { RoomActions } from '@moravine/classroom-kit/room/props';
import { localChatOutbox } from '@moravine/classroom-kit/chat/outbox';
import { ChatStore } from '@moravine/classroom-kit/chat/store';
import { hasIncomingDirect } from '@moravine/classroom-kit/chat/rules';
import { chatBackend, chatSessionOf, type ChatSessionFields } from '../lib/chat/backend';
import type { RtMessage } from '../lib/rt';

/** Spread of the class's pulls after a pushed notice. */
export const CHAT_RT_SPREAD_MS = 500;

/** One class store per room entry, started when the viewer is known and stopped on leaving. */
export function useClassChat(client: ApolloClient, sessionId: string, me: { id: string; fullName: string } | null, session: ChatSessionFields): ChatStore | null {
  const [store, setStore] = useState<ChatStore | null>(null);
  const latest = useRef(session);
  latest.current = session;
  useEffect(() => {
    if (!me?.id) return;
    const s = new ChatStore(chatBackend(client, sessionId), {
      me: { id: me.id, fullName: me.fullName, gender: null },
      role: 'STUDENT',
      joinedAt: new Date().toISOString(),
      outbox: localChatOutbox(sessionId, me.id),
      rtSpreadMs: CHAT_RT_SPREAD_MS,
    });
    // The first pull already knows the session.
    s.setSession(chatSessionOf(latest.current));
    s.start();
    setStore(s);
    return () => {
      s.stop();
      setStore(null);
    };
  }, [client, sessionId, me?.id, me?.fullName]);
  useEffect(() => {
    store?.setSession(chatSessionOf(session));
  }, [store, session]);
  return store;
}

/** Realtime chat rows for the class store; group rows wait for the group chat. */
export function routeClassChat(store: ChatStore | null, m: RtMessage, to: 'class' | 'group' | 'both'): void {
  if (to !== 'group') store?.onRt(m as unknown as Parameters<ChatStore['onRt']>[0]);
}

/** The chat's peek and panel, over the room; its open button is in the dock. */
export function RoomChat({ store }: { store: ChatStore }) {
  const chat = useChatPanel(store);
  return (
    <div className="chat-room" data-chat-open={chat.open ? 'true' : 'false'}>
      <ChatPeek store={store} />
      <ChatPanel store={store} />
    </div>
  );
}

const noSubscribe = () => () => {};
const noSnapshot = () => null;

/**
 * What the dock, the quick search and the own keys need of the class chat:
 * the panel's open state and toggle, whether there is chat to reach (the
 * young bands' message button) and the unread count.
 */
export function useDockChat(store: ChatStore | null): RoomActions['chat'] {
  const panel = store ? chatPanelOf(store) : null;
  const view = useSyncExternalStore(panel ? panel.subscribe : noSubscribe, panel ? panel.getSnapshot : noSnapshot);
  const snap = useSyncExternalStore(store ? store.subscribe : noSubscribe, store ? store.getSnapshot : noSnapshot);
  return useMemo(() => {
    if (!store || !panel || !view || !snap) return undefined;
    return { open: view.open, toggle: panel.toggle, classChatOn: snap.session.chatEnabled, directFromOthers: hasIncomingDirect(snap), unread: store.badge() };
  }, [store, panel, view, snap]);
}

/** The dock's chat button (the bands whose dock plan has one): it opens and closes the panel above and counts what is unread. */
export function DockChatButton({ store }: { store: ChatStore }) {
  return <ChatButton chat={useChatPanel(store)} />;
}
