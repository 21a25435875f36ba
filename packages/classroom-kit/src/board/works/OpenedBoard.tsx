// A board opened for as long as this screen shows it: opened on mount,
// closed on unmount (an opening that answers after that is closed at once),
// shown read-only from the page asked for.

import { useMemo, type ReactNode } from 'react';
import type { BoardInit } from '../engine/init';
import { useShowcaseBoard, type ShowcaseOpened } from '../showcase/use-showcase-board';
import type { BoardSync } from '../sync/board-sync';
import { openingPageOf } from './first-page';

export type WorkOpener = (boardId: string) => Promise<ShowcaseOpened<BoardSync>>;

export interface OpenedBoardProps {
  boardId: string;
  open: WorkOpener;
  close: (sync: BoardSync) => void;
  /** Shown closed whatever the board says. */
  closed?: boolean;
  startAtFirst?: boolean;
  startPage?: string | null;
  loading: ReactNode;
  failure: ReactNode;
  children: (sync: BoardSync, initial: BoardInit) => ReactNode;
}

export function OpenedBoard(p: OpenedBoardProps) {
  const { open, close } = p;
  const opener = useMemo(() => ({ open, close }), [open, close]);
  const board = useShowcaseBoard(p.boardId, opener);
  const initial = useMemo(() => {
    if (board.status !== 'open') return null;
    const start = openingPageOf(board.initial, { startPage: p.startPage, startAtFirst: p.startAtFirst });
    return { ...board.initial, closed: board.initial.closed || !!p.closed, currentPageId: start };
  }, [board, p.startPage, p.startAtFirst, p.closed]);
  if (board.status === 'failed') return <>{p.failure}</>;
  if (board.status !== 'open' || !initial) return <>{p.loading}</>;
  return <>{p.children(board.sync, initial)}</>;
}
