// The room route: the lobby while a ticket is stored, the class once a join
// is, a block or a notice otherwise. In class, the kit's room screen driven
// by the in-class controller.

import { useCallback, useEffect, useRef, useState } from 'react';
import { useApolloClient, useQuery } from '@apollo/client/react';
import { useNavigate, useParams } from '@tanstack/react-router';
import { WaitingRoom } from '@moravine/classroom-kit/screens/index';
import { clock } from '@moravine/classroom-kit/logic/time';
import { teacherCall } from '@moravine/classroom-kit/logic/teacher-call';
import { BOARD_UI_LEVEL, CLASS_SESSION, ME } from '../../api';
import { browserAuthHeadersNow, GRAPHQL_URL, inShell, setLinkScope } from '../../lib/shell';
import { ClassPage } from '../../app/room-page';
import { useClassRoom } from '../../app/use-class-room';
import { useFocusView } from '../../app/focus';
import { useSessionChannel } from '../../app/rt';
import { useLeaveOnWindowClose } from '../../app/window-close';
import { useEnter } from '../../app/enter';
import { applySeatStep, leaveLobbyThenHome, lobbyGone, type SeatPorts } from '../../app/entry-effects';
import { lobbySeatPorts, onLobbyMessage, useLobbyStore, type LobbyTicket } from '../../app/lobby';
import { watchOtherTabs } from '../../lib/other-tab';
import { reportSessionLost } from '../../app/apollo';
import type { Banner, Step } from '../../app/entry-steps';
import { useLobbyGone } from '../../app/lobby-gone';
import { sendLeaveKeepAlive } from '../../app/lobby-exit';
import { lobbyExits } from '../../app/lobby-exits';
import { useRoomStore, type RoomJoin } from '../../app/room';
import { useClassroom } from '../../app/store';
import { endsLinkSession, isLinkViewer, useJoinLink } from '../../app/join';
import { lobbyGoneBanner } from './lobby-banners';
import { BlockedScreen } from './BlockedScreen';
import { StudentNotice } from './StudentNotice';

const subjectOf = (p: Record<string, unknown>) => (typeof p.subjectId === 'string' ? p.subjectId : '');

// One room screen per subject at a time; a remount within a tick is the same screen.
const mounted = new Map<string, number>();

export function StudentRoomScreen() {
  const subjectId = useParams({ strict: false, select: subjectOf });
  const join = useRoomStore((s) => s.joins[subjectId]);
  const ticket = useLobbyStore((s) => s.lobbies[subjectId]);
  const block = useLobbyStore((s) => s.blocks[subjectId]);
  const notice = useLobbyStore((s) => s.notices[subjectId]);
  const navigate = useNavigate();
  // Claims of other tabs are heard in the lobby and in class too: a newer tab
  // taking the class over is then named on the "switched" page.
  useEffect(() => watchOtherTabs(), []);

  useEffect(() => {
    if (!join && !ticket && !block && !notice) void navigate({ to: '/lop/$subjectId/kiem-tra', params: { subjectId }, replace: true });
  }, [join, ticket, block, notice, navigate, subjectId]);

  if (notice) return <StudentNotice subjectId={subjectId} notice={notice} />;
  if (block && !join && !ticket) return <BlockedScreen subjectId={subjectId} block={block} />;
  return <StudentRoomInner subjectId={subjectId} />;
}

export function StudentRoomInner({ subjectId }: { subjectId: string }) {
  const join = useRoomStore((s) => s.joins[subjectId]);
  const ticket = useLobbyStore((s) => s.lobbies[subjectId]);
  useGiveBackOnUnmount(subjectId);
  if (join) return <InClass subjectId={subjectId} join={join} />;
  if (ticket) return <Lobby subjectId={subjectId} ticket={ticket} />;
  return null;
}

function InClass({ subjectId, join }: { subjectId: string; join: RoomJoin }) {
  const room = useClassRoom(subjectId, join);
  return <ClassPage room={room} />;
}

/** The room screen removed with a ticket still stored: the place is given back, one tick later unless it came back. */
function useGiveBackOnUnmount(subjectId: string): void {
  useEffect(() => {
    mounted.set(subjectId, (mounted.get(subjectId) ?? 0) + 1);
    return () => {
      mounted.set(subjectId, (mounted.get(subjectId) ?? 1) - 1);
      setTimeout(() => {
        if ((mounted.get(subjectId) ?? 0) > 0) return;
        const t = useLobbyStore.getState().lobbies[subjectId];
        if (!t || lobbyExits.isLeft(t.entry.id)) return;
        useLobbyStore.getState().clearTicket(subjectId);
        void lobbyExits.leave(t.entry.id);
      }, 0);
    };
  }, [subjectId]);
}

function Lobby({ subjectId, ticket }: { subjectId: string; ticket: LobbyTicket }) {
  const client = useApolloClient();
  const navigate = useNavigate();
  const enter = useEnter(subjectId);
  const media = useRoomStore((s) => s.media);
  const setMedia = useRoomStore((s) => s.setMedia);
  const me = useQuery(ME, { fetchPolicy: 'cache-first' }).data?.me ?? null;
  const link = isLinkViewer(me);
  const sessionQ = useQuery(CLASS_SESSION, { variables: { id: ticket.session.id }, fetchPolicy: 'cache-and-network' });
  const ageBand = useQuery(BOARD_UI_LEVEL, { variables: { subjectId }, fetchPolicy: 'cache-first' }).data?.roomEntry?.ageBand ?? null;
  const session = sessionQ.data?.classSession ?? ticket.session;
  const [phase, setPhase] = useState<'waiting' | 'admitted'>('waiting');
  const [error, setError] = useState(false);
  const seatChain = useRef(0);
  // The running seat chain follows an admission: only then does giving up show the retry band.
  const forAdmission = useRef(false);
  const entryId = ticket.entry.id;
  const names = { subjectName: session.subjectName, className: session.className };
  const latestSession = useRef(session);
  latestSession.current = session;

  const goHome = useCallback(
    (banner?: Banner): Promise<void> => {
      if (banner) useClassroom.getState().setFlash(banner);
      return navigate({ to: '/' });
    },
    [navigate],
  );

  const seatPorts = (): SeatPorts =>
    lobbySeatPorts(subjectId, entryId, {
      goHome,
      setPhase,
      rereadSession: () => void client.query({ query: CLASS_SESSION, variables: { id: ticket.session.id }, fetchPolicy: 'network-only' }).catch(() => undefined),
      retryAfter: (ms, attempt) => {
        const chain = seatChain.current;
        setTimeout(() => chain === seatChain.current && void takeSeat(attempt), ms);
      },
      seatFailed: () => {
        if (forAdmission.current) setError(true);
      },
    });

  const takeSeat = async (attempt = 0, admission = false) => {
    if (attempt === 0) {
      seatChain.current += 1;
      forAdmission.current = admission;
    }
    const step = await enter({ switchDevice: false, lobbyIfNeeded: true }, names);
    applySeatStep(step, attempt, ticket, seatPorts());
  };

  const offline = useSessionChannel(session.id, {
    onMessage: (m) =>
      onLobbyMessage(m, subjectId, {
        entryId,
        session: () => latestSession.current,
        endsLinkSession: (reason) => endsLinkSession(me, ticket.session.id, reason),
        sessionLost: (reason) => reportSessionLost(reason),
        admitted: () => {
          setError(false);
          setPhase('admitted');
          void takeSeat(0, true);
        },
        rereadSession: () => void sessionQ.refetch().catch(() => undefined),
      }),
    // An admission may have been missed while the channel was away.
    onResync: () => void takeSeat(0),
    onOfflinePoll: () => void takeSeat(0),
    // An admission sent before the watch was up never reached us.
    onWatched: () => void takeSeat(0),
  });

  const askAgain = useCallback(async (): Promise<Step> => {
    const s = await enter({ switchDevice: false, lobbyIfNeeded: false }, names);
    return s.step === 'lobbyNeeded' ? { step: 'blocked', block: 'ROOM_LOCKED' } : s;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [enter, names.subjectName, names.className]);

  useLobbyGone(
    client,
    phase === 'waiting',
    { subjectId, sessionId: ticket.session.id, entryId },
    () =>
      void lobbyGone(
        () => {
          lobbyExits.markLeft(entryId);
          if (link) {
            useJoinLink.getState().clear();
            void setLinkScope(null).catch(() => undefined);
          }
        },
        () => goHome(lobbyGoneBanner(link)),
        () => useLobbyStore.getState().clearTicket(subjectId),
      ),
    (step) => applySeatStep(step, 3, ticket, seatPorts()),
    askAgain,
  );

  // Closing the window while waiting gives the place back, briefly awaited; the focus lock keeps the window.
  const view = useFocusView();
  useLeaveOnWindowClose(entryId, { locked: view.locked, state: view.focus }, (id) => lobbyExits.leaveWithin(id));
  useEffect(() => {
    if (inShell) return;
    const onHide = (e: PageTransitionEvent) => {
      if (e.persisted || lobbyExits.isLeft(entryId)) return;
      if (sendLeaveKeepAlive(entryId, { url: GRAPHQL_URL, headers: browserAuthHeadersNow, fetch: (...a) => globalThis.fetch(...a) })) lobbyExits.markLeft(entryId);
    };
    window.addEventListener('pagehide', onHide);
    return () => window.removeEventListener('pagehide', onHide);
  }, [entryId]);

  const retryLobby = async () => {
    setError(false);
    const s = await enter({ switchDevice: false, lobbyIfNeeded: true }, names);
    if (s.step === 'lobby' || s.step === 'room') applySeatStep(s, 0, ticket, seatPorts());
    else setError(true);
  };

  const teacher = session.teacher ? teacherCall(session.language, session.teacher) : null;
  const times = `${clock(Date.parse(session.startsAt))}–${clock(Date.parse(session.endsAt))}`;
  return (
    <WaitingRoom
      language={session.language}
      header={{ subjectName: session.subjectName, className: session.className, teacher, times, startsAt: session.startsAt }}
      viewerName={me?.fullName ?? ''}
      phase={phase}
      teacherPresent={session.teacherPresent}
      teacherAway={!session.teacherPresent && session.hostLostAt !== null}
      ageBand={ageBand}
      otherDevice={ticket.entry.reason === 'OTHER_DEVICE'}
      offline={offline}
      error={error}
      onRetry={() => void retryLobby()}
      media={media}
      onMediaChange={setMedia}
      onLeave={() =>
        leaveLobbyThenHome(
          () => lobbyExits.leaveWithin(entryId),
          () => goHome(),
          () => useLobbyStore.getState().clearTicket(subjectId),
        )
      }
      clockOf={(iso: string) => clock(Date.parse(iso))}
    />
  );
}
