// The "group work" tab of the main room: the student's group presenting on
// the class's stage, or their ended group's board to look back at.

import { useEffect, useRef, useState } from 'react';
import type { MyGroupView } from '../groups/types';

export interface PresenterTabIn {
  my: MyGroupView | null;
  presenting: { groupId: string } | null;
  /** A group board is open on this device. */
  groupBoardOpen: boolean;
  teacherBoardOpen: boolean;
  /** The app can open an ended group's board (`onReview`). */
  canReview: boolean;
}

export interface PresenterTab {
  presentingMine: boolean;
  reviewable: boolean;
  /** The work tabs get a group tab. */
  groupTab: boolean;
  /** The work dot goes on the group tab rather than on the student's work. */
  dotOnGroup: boolean;
}

export function presenterTabOf(s: PresenterTabIn): PresenterTab {
  const mine = s.my?.group?.id ?? null;
  const presentingMine = s.groupBoardOpen && !!s.presenting && s.presenting.groupId === mine;
  const reviewable = !presentingMine && s.canReview && s.my?.status === 'ENDED' && !!s.my.group && !!s.my.boardId;
  const groupTab = (presentingMine || reviewable) && s.teacherBoardOpen;
  return { presentingMine, reviewable, groupTab, dotOnGroup: groupTab && reviewable };
}

export interface PresenterTabCtl extends PresenterTab {
  selected: boolean;
  select(on: boolean): void;
}

/**
 * Selects the group tab when the student's group starts presenting and lets
 * go when it stops; opening the tab while reviewable asks for the group
 * board, leaving it (or losing the condition) closes it.
 */
export function usePresenterTab(s: PresenterTabIn, opts: { onReview?: (open: boolean) => void; showBoard(): void }): PresenterTabCtl {
  const tab = presenterTabOf(s);
  const [selected, setSelected] = useState(false);
  const was = useRef(false);
  const reviewing = useRef(false);
  const { onReview, showBoard } = opts;
  useEffect(() => {
    if (tab.presentingMine && !was.current) {
      showBoard();
      setSelected(true);
    } else if (!tab.presentingMine && was.current) setSelected(false);
    was.current = tab.presentingMine;
  }, [tab.presentingMine, showBoard]);
  const wantReview = selected && tab.reviewable;
  useEffect(() => {
    if (wantReview === reviewing.current) return;
    reviewing.current = wantReview;
    onReview?.(wantReview);
  }, [wantReview, onReview]);
  useEffect(() => {
    if (!tab.groupTab && selected) setSelected(false);
  }, [tab.groupTab, selected]);
  return { ...tab, selected: selected && tab.groupTab, select: setSelected };
}
