// Opening a group's board for the room (the group room, its presenting, or
// looking back at it after the group ended): a draining connection of the
// same board hands over first; a signed-out close loses the session; a close
// saying the board is gone for this student flushes what is queued and drops
// the board; leaving retires the sync without losing queued strokes.

import type { BoardSync } from '@moravine/classroom-kit/board/sync';
import { groupBoardGone, retireGroupSync, stillMember, takeOverGroupBoard } from '@moravine/classroom-kit/room/drain';
import { CLOSE_SIGNED_OUT } from './session-board';

export interface GroupBoardOpenDeps<B> {
  read(boardId: string): Promise<B | null>;
  createSync(board: B): BoardSync;
  /** A flush-only sync of the board (not started). */
  createFlush(boardId: string): BoardSync;
  sessionLost(): void;
  /** The latest group reading, for whether the student is still in the board's group. */
  latest(): { groupId?: string | null } | null;
  /** The board is gone for this student. */
  onGone(): void;
}

export interface OpenedGroupBoard<B> {
  sync: BoardSync;
  initial: B;
}

export interface GroupBoardHandle<B> {
  ready: Promise<OpenedGroupBoard<B> | null>;
  close(): void;
}

export function openGroupBoard<B>(deps: GroupBoardOpenDeps<B>, boardId: string, groupId: string | null): GroupBoardHandle<B> {
  let closed = false;
  let sync: BoardSync | null = null;
  const retire = (member: boolean) => {
    const s = sync;
    sync = null;
    if (s) retireGroupSync(s, { member, flush: deps.createFlush });
  };
  takeOverGroupBoard(boardId);
  const ready = deps.read(boardId).then((b) => {
    if (closed || !b) return null;
    const s = deps.createSync(b);
    sync = s;
    s.attach({
      onClosed: (code) => {
        if (sync !== s) return;
        if (code === CLOSE_SIGNED_OUT) return deps.sessionLost();
        if (!groupBoardGone(code)) return;
        retire(false);
        deps.onGone();
      },
    });
    s.start();
    return { sync: s, initial: b };
  });
  return {
    ready,
    close() {
      if (closed) return;
      closed = true;
      retire(!groupId || stillMember(deps.latest(), groupId));
    },
  };
}
