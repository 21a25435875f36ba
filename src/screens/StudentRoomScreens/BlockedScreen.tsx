// The blocked screens of a class whose session is still open: the class is
// locked (the lobby's locked form) or the teacher removed the student.

import { useCallback, useEffect, useRef, useState } from 'react';
import { useApolloClient, useQuery } from '@apollo/client/react';
import { useNavigate } from '@tanstack/react-router';
import { NoticePage, WaitingRoom } from '@moravine/classroom-kit/screens/index';
import { clock } from '@moravine/classroom-kit/logic/time';
import { holdBootCover } from '@moravine/classroom-kit/logic/boot-cover';
import { copyLevelOf, removedStateOf, type LockState } from '@moravine/classroom-kit/logic/notice-page';
import { teacherCall } from '@moravine/classroom-kit/logic/teacher-call';
import { BOARD_UI_LEVEL, CLASS_SESSION, ME, ROOM_ENTRY, type ClassroomRoomEntryQuery } from '../../api';
import { reportSessionLost } from '../../app/apollo';
import { useEntryVars } from '../../app/card-session';
import { useEnter } from '../../app/enter';
import { endsLinkSession, isLinkViewer } from '../../app/join';
import { applyBlockedStep, leaveBlocked, LOCK_POLL_MS, readUntilAnswered, storeBlockedPorts } from '../../app/blocked-flow';
import { useLobbyStore, type RoomBlock } from '../../app/lobby';
import { useRoomStore } from '../../app/room';
import { useSessionChannel } from '../../app/rt';
import { usePageVisible } from '../../lib/my-day-poll';

type Entry = NonNullable<ClassroomRoomEntryQuery['roomEntry']>;

/** The room entry, network only; a failed first read is tried again on the lock poll's pace. */
function useEntry(subjectId: string, sessionId: string | undefined): Entry | null {
  const client = useApolloClient();
  const [entry, setEntry] = useState<Entry | null>(null);
  useEffect(
    () =>
      readUntilAnswered(
        () =>
          client
            .query({ query: ROOM_ENTRY, variables: { subjectId, ...(sessionId ? { sessionId } : {}) }, fetchPolicy: 'network-only' })
            .then((r) => r.data?.roomEntry),
        setEntry,
      ),
    [client, subjectId, sessionId],
  );
  return entry;
}

export function BlockedScreen({ subjectId, block }: { subjectId: string; block: RoomBlock }) {
  const vars = useEntryVars(subjectId);
  const entry = useEntry(subjectId, vars.sessionId);
  // The boot cover stays until the entry has answered.
  const release = useRef<(() => void) | null>(null);
  if (!entry && !release.current) release.current = holdBootCover();
  useEffect(() => {
    if (entry) release.current?.();
  }, [entry]);
  useEffect(() => () => release.current?.(), []);
  if (!entry) return null;
  return <BlockedBody subjectId={subjectId} block={block} entry={entry} />;
}

function BlockedBody({ subjectId, block, entry }: { subjectId: string; block: RoomBlock; entry: Entry }) {
  const navigate = useNavigate();
  const enter = useEnter(subjectId);
  const me = useQuery(ME, { fetchPolicy: 'cache-first' }).data?.me ?? null;
  const link = isLinkViewer(me);
  const sessionId = entry.session?.id ?? null;
  const hidden = !usePageVisible();
  const sessionQ = useQuery(CLASS_SESSION, { variables: { id: sessionId ?? '' }, skip: !sessionId, fetchPolicy: 'cache-and-network' });
  const session = sessionQ.data?.classSession ?? entry.session ?? null;
  const levelQ = useQuery(BOARD_UI_LEVEL, { variables: { subjectId }, fetchPolicy: 'cache-first' }).data?.roomEntry ?? null;
  const level = levelQ ? copyLevelOf(levelQ.boardUiLevel, levelQ.grade, levelQ.gradeHint) : null;
  const media = useRoomStore((s) => s.media);
  const setMedia = useRoomStore((s) => s.setMedia);
  const [busy, setBusy] = useState(false);
  const [expired, setExpired] = useState(false);
  const [still, setStill] = useState(false);
  const [failed, setFailed] = useState(false);
  const refetch = sessionQ.refetch;
  const reread = useCallback(() => void refetch().catch(() => undefined), [refetch]);
  const goHome = useCallback(() => navigate({ to: '/' }), [navigate]);

  // The lock is read from the session: only a read saying false lifts it.
  useEffect(() => {
    if (block !== 'ROOM_LOCKED' || !sessionId || hidden) return;
    const h = setInterval(reread, LOCK_POLL_MS);
    return () => clearInterval(h);
  }, [block, sessionId, hidden, reread]);

  const offline = useSessionChannel(sessionId, {
    onMessage: (m) => {
      if (m.type === 'session.ended') {
        if (sessionId && endsLinkSession(me, sessionId, m.reason)) reportSessionLost('SESSION_ENDED');
        else reread();
      } else if (m.type === 'participant.readmitted') {
        setExpired(false);
        reread();
      } else if (m.type === 'participant.removed') reread();
    },
    onResync: reread,
  });

  const ended = session?.status === 'ENDED';
  useEffect(() => {
    if (ended) void leaveBlocked(goHome, () => useLobbyStore.getState().clearBlock(subjectId));
  }, [ended, goHome, subjectId]);

  const lock: LockState = session ? (session.roomLocked ? 'locked' : 'unlocked') : 'unknown';
  useEffect(() => {
    if (lock === 'unlocked') setStill(false);
  }, [lock]);

  const ask = async () => {
    if (busy) return;
    setBusy(true);
    setFailed(false);
    const step = await enter({ switchDevice: false, lobbyIfNeeded: true }, { subjectName: entry.subjectName, className: entry.className });
    const r = await applyBlockedStep(step, block, storeBlockedPorts(subjectId, goHome));
    setBusy(false);
    if (r === 'expired') setExpired(true);
    else if (r === 'stillLocked') setStill(true);
    else if (r === 'failed') setFailed(true);
  };
  const home = () => void leaveBlocked(goHome, () => useLobbyStore.getState().clearBlock(subjectId));
  const saved = () => void leaveBlocked(() => navigate({ to: '/bai-da-luu' }), () => useLobbyStore.getState().clearBlock(subjectId));

  if (block === 'REMOVED') {
    const readmitted = session?.myRemoval?.readmitted === true;
    return (
      <NoticePage
        language={entry.language}
        audience="student"
        kind="removed"
        subjectName={entry.subjectName}
        className={entry.className}
        endedAt={Date.now()}
        // A link session has neither the app bar nor a home.
        appBar={link ? null : { onHome: home, onSaved: saved }}
        onHome={home}
        noHome={link}
        level={level}
        ageBand={levelQ?.ageBand ?? null}
        nextWhen={null}
        myStars={null}
        myQuiz={null}
        removed={{ state: removedStateOf({ readmitted, expired }), offline, rejoining: busy, onRejoin: () => void ask(), failed }}
        clockOf={clock}
      />
    );
  }

  const teacher = entry.teacher ? teacherCall(entry.language, entry.teacher) : null;
  const startsAt = session?.startsAt ?? entry.startsAt;
  const endsAt = session?.endsAt ?? entry.endsAt;
  const times = startsAt && endsAt ? `${clock(Date.parse(startsAt))}–${clock(Date.parse(endsAt))}` : null;
  return (
    <WaitingRoom
      language={entry.language}
      header={{ subjectName: entry.subjectName, className: entry.className, teacher, times, startsAt }}
      viewerName={me?.fullName ?? ''}
      phase="waiting"
      teacherPresent={entry.teacherPresent}
      teacherAway={false}
      ageBand={levelQ?.ageBand ?? null}
      otherDevice={false}
      offline={offline}
      error={false}
      onRetry={() => undefined}
      media={media}
      onMediaChange={setMedia}
      onLeave={() => leaveBlocked(goHome, () => useLobbyStore.getState().clearBlock(subjectId))}
      clockOf={(iso: string) => clock(Date.parse(iso))}
      locked={{ lock, still, asking: busy, onAskAgain: () => void ask(), level }}
    />
  );
}
