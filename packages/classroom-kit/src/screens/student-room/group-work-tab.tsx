// The main room's "group work" tab: the student's group presenting on the
// class's stage, or their ended group's board to look back at. The group's
// board is built by the app's group board slot while it is wanted, in a pane
// of its own beside the teacher's board.

import { useCallback, useEffect, useState, type ReactNode } from 'react';
import type { BoardEngine } from '../../board/engine';
import type { MyGroupView } from '../../room/groups/types';
import type { StudentRoomProps } from '../../room/props';
import { usePresenterTab, type PresenterTabCtl } from '../../room/student-group/presenter-tab';
import { groupBoardLookOf } from '../../room/board/group-look-of';

export interface GroupWorkTabIn {
  p: StudentRoomProps;
  my: MyGroupView | null;
  presenting: { groupId: string } | null;
  teacherBoardOpen: boolean;
  /** Turns the room to the board screens' teacher's board tab. */
  showBoard(): void;
  /** What stands in the board's place until it is open. */
  skeleton: ReactNode;
  t(key: string, o?: Record<string, unknown>): string;
}

export interface GroupWorkTab {
  tab: PresenterTabCtl;
  /** The group's board for its pane, or null while it is not wanted. */
  board: ReactNode;
}

export function useGroupWorkTab(i: GroupWorkTabIn): GroupWorkTab {
  const slot = i.p.slots?.groupRoom;
  const boardId = i.my?.boardId ?? null;
  const mine = i.my?.group?.id ?? null;
  const [reviewOpen, setReviewOpen] = useState(false);
  const [engine, setEngine] = useState<BoardEngine | null>(null);
  const presentsMine = !!mine && i.presenting?.groupId === mine;
  const wanted = !!slot && !!boardId && (presentsMine || reviewOpen);
  const appReview = i.p.groups.actions?.onReview;
  const onReview = useCallback(
    (open: boolean) => {
      setReviewOpen(open);
      appReview?.(open);
    },
    [appReview],
  );
  const tab = usePresenterTab(
    { my: i.my, presenting: i.presenting, groupBoardOpen: wanted && !!engine, teacherBoardOpen: i.teacherBoardOpen, canReview: !!slot && !!appReview },
    { onReview, showBoard: i.showBoard },
  );
  useEffect(() => {
    if (!wanted) setEngine(null);
  }, [wanted]);
  // Presenting: the board's look puts the engine in presenting mode (pages turn for the class, the laser points).
  const presenting = tab.presentingMine;
  const board =
    wanted && slot
      ? slot({ boardId, groupName: i.my?.group?.name ?? '', side: null, dock: null, cover: null, skeleton: i.skeleton, readOnly: !presenting, presenting, onEngine: setEngine, ...(i.my ? { look: groupBoardLookOf(i.t, { my: i.my, presenting, readOnly: true }) } : {}) })
      : null;
  return { tab, board };
}
