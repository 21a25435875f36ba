// The older review address of a finished lesson's class board: the board
// read only with the material tabs students saw at the end, a watermark
// with the student's name and the page export on the board tab. A viewer
// sends nothing, so every tab's sync runs over a memory queue: an ended
// lesson's unsent ops on this device are never adopted or sent from here.

import { useApolloClient, useQuery } from '@apollo/client/react';
import { useNavigate, useParams } from '@tanstack/react-router';
import { useEffect, useMemo, useState } from 'react';
import { MemoryQueue } from '@moravine/classroom-kit/board/queue';
import { SessionReview } from '@moravine/classroom-kit/board/session-review';
import { uiLevelOf } from '@moravine/classroom-kit/board/screens/levels';
import type { BoardSync } from '@moravine/classroom-kit/board/sync';
import type { BoardInit } from '@moravine/classroom-kit/board/init';
import { Button, Pattern, Spinner } from '@moravine/classroom-kit/components/index';
import { BOARD, BOARD_UI_LEVEL, CLASS_SESSION, ME, SESSION_REVIEW, type BoardFieldsFragment } from '../api';
import { reportSessionLost } from '../app/apollo';
import { CLOSE_SIGNED_OUT } from '../app/session-board';
import { failureOf } from '../lib/errors';
import { boardInitOf, createBoardSync, msOf, readBoard } from '../lib/collab';
import { closedBoard } from '../lib/review-pages';
import { reviewTabsOf } from '../lib/review/tabs';

type Opened = { boardId: string; sync: BoardSync; initial: BoardInit } | { boardId: string; failed: true } | null;

/** A closed copy's sync over a memory queue, started; a lost sign-in ends the session. */
function openReadOnly(board: BoardFieldsFragment): { sync: BoardSync; initial: BoardInit } {
  const closed = closedBoard(board);
  const sync = createBoardSync(closed, new MemoryQueue());
  sync.attach({ onClosed: (code) => code === CLOSE_SIGNED_OUT && reportSessionLost('EXPIRED') });
  sync.start();
  return { sync, initial: boardInitOf(closed) };
}

function useActiveBoard(board: BoardFieldsFragment | null, activeId: string, attempt: number): Opened {
  const client = useApolloClient();
  const [opened, setOpened] = useState<Opened>(null);
  useEffect(() => {
    if (!board || !activeId) return;
    let live = true;
    let sync: BoardSync | null = null;
    setOpened(null);
    const read = activeId === board.id ? Promise.resolve(board) : readBoard(client, activeId);
    void read.then((b) => {
      if (!live) return;
      if (!b) return setOpened({ boardId: activeId, failed: true });
      const o = openReadOnly(b);
      sync = o.sync;
      setOpened({ boardId: activeId, ...o });
    });
    // Switching tabs stops the previous board.
    return () => {
      live = false;
      sync?.stop();
    };
  }, [client, board, activeId, attempt]);
  return opened && opened.boardId === activeId ? opened : null;
}

export function BoardReviewScreen() {
  const boardId = useParams({ strict: false, select: (p: Record<string, string | undefined>) => p.boardId ?? '' });
  const navigate = useNavigate();
  const me = useQuery(ME, { fetchPolicy: 'cache-first' }).data?.me ?? null;
  const boardQ = useQuery(BOARD, { variables: { id: boardId }, fetchPolicy: 'network-only' });
  const board = boardQ.data?.board ?? null;
  const sessionId = board?.sessionId ?? '';
  const lessonQ = useQuery(CLASS_SESSION, { variables: { id: sessionId }, fetchPolicy: 'cache-first', skip: !board });
  const reviewQ = useQuery(SESSION_REVIEW, { variables: { sessionId }, fetchPolicy: 'network-only', skip: !board });
  const lesson = lessonQ.data?.classSession ?? null;
  const subjectId = lesson?.subjectId ?? '';
  const levelQ = useQuery(BOARD_UI_LEVEL, { variables: { subjectId }, fetchPolicy: 'cache-first', skip: !subjectId });
  const [activeId, setActiveId] = useState('');
  const [attempt, setAttempt] = useState(0);
  const tabs = useMemo(
    () => (board ? reviewTabsOf(board.id, board.pages.filter((p) => p.deletedSeq === 0).length, reviewQ.data?.sessionReview.tabs ?? []) : []),
    [board, reviewQ.data],
  );
  const active = activeId || board?.id || '';
  const opened = useActiveBoard(board, active, attempt);

  if (!board && boardQ.error) {
    return (
      <main className="app-home" data-screen="board-review">
        <Pattern
          kind="error"
          title="Chưa mở được bảng"
          text={failureOf(boardQ.error) === 'network' ? 'Kiểm tra mạng rồi bấm Thử lại.' : 'Hệ thống đang gặp sự cố. Thử lại sau ít phút; nếu vẫn lỗi, báo bộ phận hỗ trợ của trường.'}
          actions={
            <>
              <Button variant="primary" onClick={() => void boardQ.refetch().catch(() => undefined)}>
                Thử lại
              </Button>
              <Button variant="secondary" onClick={() => void navigate({ to: '/' })}>
                Trở về
              </Button>
            </>
          }
        />
      </main>
    );
  }
  const firstLoad = !board || (lessonQ.loading && !lessonQ.data) || (reviewQ.loading && !reviewQ.data && !reviewQ.error) || (!!subjectId && levelQ.loading && !levelQ.data);
  const boardTabNotReady = active === board?.id && !opened;
  if (firstLoad || boardTabNotReady) {
    return (
      <main className="app-home" data-screen="board-review" data-state="loading">
        <p role="status">
          <Spinner /> Đang mở bảng…
        </p>
      </main>
    );
  }
  const watermark = lesson?.watermark?.text?.trim() || me?.fullName || null;
  return (
    <SessionReview
      tabs={tabs}
      activeId={active}
      onSelect={setActiveId}
      active={opened && 'sync' in opened ? { sync: opened.sync, initial: opened.initial } : null}
      activeFailed={!!opened && 'failed' in opened}
      onRetryActive={() => setAttempt((n) => n + 1)}
      watermark={watermark}
      viewer={{ id: me?.id ?? '', name: me?.fullName ?? '' }}
      header={{ subjectName: lesson?.subjectName ?? '', className: lesson?.className ?? '', startsAt: msOf(lesson?.startsAt), teacherName: lesson?.teacher?.fullName ?? null }}
      language={lesson?.language === 'EN' ? 'EN' : 'VI'}
      level={uiLevelOf(levelQ.data?.roomEntry?.boardUiLevel)}
      onBack={() => void navigate({ to: '/' })}
    />
  );
}
