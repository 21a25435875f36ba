// Until the room screen exists, its route follows the class session for
// focus the way the room will: the subject's current session (or the card's
// channel session) is read on arrival, again at every focus or session
// notice and while the channel is down, and leaving the route unlocks.

import { useCallback, useEffect } from 'react';
import { useApolloClient } from '@apollo/client/react';
import { useParams } from '@tanstack/react-router';
import { FOCUS_TEXTS } from '@moravine/classroom-kit/logic/focus';
import { CLASS_SESSION, ROOM_ENTRY } from '../api';
import { useCardSession } from './card-session';
import { focus, useFocusView } from './focus';
import { useRoomFocus } from './focus-room';
import { useRtOnline, useSessionChannel } from './rt';
import { useQuery } from '@apollo/client/react';

const ROUTE = '/lop/$subjectId';

export function FocusRoomStandIn() {
  const subjectId = useParams({ strict: false, select: (p: Record<string, unknown>) => (typeof p.subjectId === 'string' ? p.subjectId : '') });
  const card = useCardSession((s) => s.choice);
  const fromCard = card && card.subjectId === subjectId ? card.sessionId : null;
  const entry = useQuery(ROOM_ENTRY, { variables: { subjectId }, skip: !subjectId || fromCard !== null, fetchPolicy: 'network-only' });
  const sessionId = fromCard ?? entry.data?.roomEntry?.session?.id ?? null;

  const client = useApolloClient();
  const sessionRead = useRoomFocus(focus, useRtOnline());
  const read = useCallback(() => {
    if (!sessionId) return;
    client
      .query({ query: CLASS_SESSION, variables: { id: sessionId }, fetchPolicy: 'network-only' })
      .then((r) => {
        const s = r.data?.classSession;
        if (s) sessionRead({ id: s.id, focusOn: s.focusOn, captureBlock: s.captureBlock });
      })
      .catch((e: unknown) => console.warn('[focus] class session not read', e));
  }, [client, sessionId, sessionRead]);

  useEffect(read, [read]);
  useSessionChannel(sessionId, {
    onMessage: (m) => {
      if (m.type === 'focus.changed' || m.type === 'session.changed') read();
    },
    onResync: read,
  });

  const view = useFocusView();
  const pill = view.focus === 'off' ? null : FOCUS_TEXTS.vi[view.focus];
  return (
    <main data-placeholder={ROUTE} data-focus={view.focus} data-session={sessionId ?? ''}>
      <h1>{ROUTE}</h1>
      {pill ? <p role="status">{pill}</p> : null}
    </main>
  );
}
