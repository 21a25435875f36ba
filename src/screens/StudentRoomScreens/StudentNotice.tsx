// The page after a stay in the class: ended, switched or lost. It shows only
// once every focus lock is released (behind the boot cover), and reads the
// next lesson, the day's stars and the quiz once more for the ended page.

import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { useApolloClient, useQuery } from '@apollo/client/react';
import type { ApolloClient } from '@apollo/client';
import { useNavigate } from '@tanstack/react-router';
import { NoticePage } from '@moravine/classroom-kit/screens/index';
import { clock } from '@moravine/classroom-kit/logic/time';
import {
  readEndQuizLine,
  nextWhen as nextWhenOf,
  shownStars,
  type CopyLevel,
  type QuizLine,
  type StarsLike,
} from '@moravine/classroom-kit/logic/notice-page';
import { ME, QUIZ_RUN, ROOM_ENTRY, SESSION_ACTIVITIES } from '../../api';
import { endQuizStep, quizDetailOf } from '../../lib/quiz';
import { focus } from '../../app/focus';
import { useEntryVars } from '../../app/card-session';
import { isLinkViewer } from '../../app/join';
import { useLobbyStore, type RoomNotice } from '../../app/lobby';
import { useRoomStore } from '../../app/room';
import { useAfterClass, type HeldBoard } from '../../app/after-leave-store';
import { useNoticeRelease } from '../../app/after-leave-notice';
import { noticeAfterBoardClosed } from '../../app/after-leave';
import { HeldPageContext, type HeldPage } from '../../app/held-board-view';
import { BlockedScreen } from './BlockedScreen';

const VI_DOW = ['Chủ nhật', 'thứ Hai', 'thứ Ba', 'thứ Tư', 'thứ Năm', 'thứ Sáu', 'thứ Bảy'];
const EN_DOW = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];

function levelOf(v: string | null | undefined): CopyLevel | null {
  return v === 'G1_2' || v === 'G3_5' || v === 'G6_12' ? v : null;
}

interface EndedReads {
  next: string | null;
  stars: StarsLike | null;
  quiz: QuizLine | null;
  /** The session as the entry names it, when the class handed none over (an end met in the lobby). */
  entrySession: { id: string; subjectName: string; className: string; language: 'VI' | 'EN'; endedAt: string | null } | null;
}

function useEndedReads(client: ApolloClient, on: boolean, subjectId: string, sessionId: string | null, lang: 'VI' | 'EN'): EndedReads | null {
  const vars = useEntryVars(subjectId);
  const [reads, setReads] = useState<EndedReads | null>(null);
  useEffect(() => {
    if (!on) return;
    let live = true;
    const entryP = client
      .query({ query: ROOM_ENTRY, variables: { subjectId, ...vars }, fetchPolicy: 'network-only' })
      .then((r) => r.data?.roomEntry ?? null, () => null);
    const nextP = entryP.then((e) => {
      const language = e?.language ?? lang;
      return e?.next ? nextWhenOf(e.next, (d) => (language === 'EN' ? EN_DOW : VI_DOW)[d]!) : null;
    });
    const actP = entryP.then((e) => {
      const id = sessionId ?? e?.session?.id;
      if (!id) return null;
      return client.query({ query: SESSION_ACTIVITIES, variables: { id }, fetchPolicy: 'network-only' }).then(
        (r) => r.data?.classSession?.activities ?? null,
        () => null,
      );
    });
    const quizP = actP.then((a) => {
      const id = a?.quizRun?.id;
      if (!id) return null;
      const read = () =>
        client.query({ query: QUIZ_RUN, variables: { quizRunId: id }, fetchPolicy: 'network-only' }).then(
          (r) => (r.data?.quizRun ? quizDetailOf(r.data.quizRun) : null),
          () => null,
        );
      return readEndQuizLine(read, (ms) => new Promise((r) => setTimeout(r, ms)), endQuizStep);
    });
    void Promise.all([entryP, nextP, actP, quizP]).then(([entry, next, act, quiz]) => {
      const es = entry?.session;
      const entrySession = es ? { id: es.id, subjectName: es.subjectName, className: es.className, language: es.language, endedAt: es.endedAt } : null;
      if (live) setReads({ next, stars: act?.stars ?? null, quiz, entrySession });
    });
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [client, on, subjectId, sessionId, lang]);
  return reads;
}

const noBoard = () => () => undefined;

function useHeldOnline(b: HeldBoard | null | undefined): { online: boolean; closed: boolean } {
  const online = useSyncExternalStore(b ? b.subscribe : noBoard, () => b?.online() ?? false);
  const closed = useSyncExternalStore(b ? b.subscribe : noBoard, () => b?.closed() ?? false);
  return { online, closed };
}

export function StudentNotice({ subjectId, notice }: { subjectId: string; notice: RoomNotice }) {
  // A removal has its own blocked screen.
  if (notice.kind === 'removed') return <BlockedScreen subjectId={subjectId} block="REMOVED" />;
  return <NoticeScreen subjectId={subjectId} notice={notice} />;
}

function NoticeScreen({ subjectId, notice }: { subjectId: string; notice: RoomNotice }) {
  const client = useApolloClient();
  const navigate = useNavigate();
  const me = useQuery(ME, { fetchPolicy: 'cache-first' }).data?.me ?? null;
  const link = isLinkViewer(me) || !notice.home;
  const info = useAfterClass((s) => s.bySubject[subjectId]) ?? {};
  const held = notice.kind === 'lost' ? info.heldBoard : null;
  const heldState = useHeldOnline(held);
  const [openedAt] = useState(() => Date.now());
  const [rejoining, setRejoining] = useState(false);

  const rejoin = info.rejoin ?? null;
  // A held board that closes: the lesson ended while the student was away,
  // so the come-back stops too (a late "room" answer must not reopen it).
  useEffect(() => {
    if (notice.kind !== 'lost' || !heldState.closed) return;
    rejoin?.stop();
    useLobbyStore.getState().setNotice(subjectId, { ...notice, kind: noticeAfterBoardClosed('lost')! });
  }, [heldState.closed, notice, subjectId, rejoin]);

  const shown = useNoticeRelease(notice.kind, () => ({
    unlockAll: (o) => focus.unlockAll(o),
    clearJoin: () => useRoomStore.getState().clearJoin(subjectId),
    clearTicket: () => useLobbyStore.getState().clearTicket(subjectId),
    lostAtEnd: () => (info.heldBoard ?? info).lostAtEnd?.() ?? false,
    dropQueue: () => (info.heldBoard ?? info).dropQueue?.(),
  }));

  // Coming back from "lost" asks on its own only while that page is shown.
  useEffect(() => {
    if (!shown || notice.kind !== 'lost' || !rejoin) return;
    rejoin.startComeBack();
    return () => rejoin.stopComeBack();
  }, [shown, notice.kind, rejoin]);

  const session = info.session ?? null;
  const lang = session?.language === 'EN' ? 'EN' : 'VI';
  const ended = useEndedReads(client, !!shown && notice.kind === 'ended', subjectId, session?.id ?? null, lang);

  const leave = async (to: '/' | '/bai-da-luu' | 'check') => {
    if (to === 'check') await navigate({ to: '/lop/$subjectId/kiem-tra', params: { subjectId } });
    else await navigate({ to });
    info.heldBoard?.stop();
    useLobbyStore.getState().clearNotice(subjectId);
    useAfterClass.getState().forget(subjectId);
  };

  const onRejoin = async () => {
    if (rejoining) return;
    setRejoining(true);
    const back = rejoin ? await rejoin.askOnce() : false;
    setRejoining(false);
    // The page moved on meanwhile (the lesson ended, a block): nothing to open.
    if (useLobbyStore.getState().notices[subjectId]?.kind !== 'lost') return;
    if (!back) await leave('check');
  };

  const heldPage = useMemo<HeldPage>(() => ({ people: session, noticeShowing: !heldState.online }), [session, heldState.online]);

  if (!shown) return null;
  // The fresh read wins; when it failed, the stars last known in class.
  const stars = shownStars(ended?.stars ?? info.stars);
  const names = session ?? ended?.entrySession ?? null;
  return (
    <HeldPageContext.Provider value={heldPage}>
      <NoticePage
        language={names?.language ?? null}
        audience="student"
        kind={notice.kind}
        subjectName={names?.subjectName ?? ''}
        className={names?.className ?? ''}
        endedAt={names?.endedAt ? Date.parse(names.endedAt) : openedAt}
        deviceLabel={info.deviceLabel ?? null}
        // A tab that yielded to a newer one of this browser has no home button.
        otherTab={info.otherTab ?? (notice.kind === 'switched' && !notice.home)}
        link={isLinkViewer(me)}
        appBar={link ? null : { onHome: () => void leave('/'), onSaved: () => void leave('/bai-da-luu') }}
        onHome={() => void leave('/')}
        noHome={link}
        // On the held board one button only: "Vào lớp" while a rejoin is possible, else home.
        onRejoin={held && rejoin?.lostAt == null ? undefined : () => void onRejoin()}
        rejoining={rejoining}
        asking={rejoining}
        boardOnline={heldState.online}
        lostOffline={shown.lostAtEnd}
        level={levelOf(info.level)}
        ageBand={info.ageBand ?? null}
        nextWhen={ended?.next ?? null}
        myStars={stars}
        myQuiz={ended?.quiz ?? null}
        heldBoard={held?.view ?? null}
        clockOf={clock}
      />
    </HeldPageContext.Provider>
  );
}
