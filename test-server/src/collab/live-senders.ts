// Who may send which live frame on a board: the class view and the teacher's
// pointer come from staff (and the pointer from the student at the board),
// the laser and spotlight from whoever the client lets hold a laser.

import type { BoardState } from './board-state';

export type LiveKind = 'viewProgress' | 'laser' | 'spotlight' | 'pointer';

export interface LiveSender {
  uid: string;
  staff: boolean;
  canWrite: boolean;
}

/** A group board is presented while its class board's stage shows it. */
export type Presented = (board: BoardState) => boolean;

export function mayRelay(kind: LiveKind, s: LiveSender, board: BoardState, presented: Presented): boolean {
  switch (kind) {
    case 'viewProgress':
      // Only controllers send views: staff on the shared board or on a shown work.
      return s.staff && board.kind !== 'GROUP';
    case 'pointer':
      return s.staff || (board.perm.stageUid !== '' && board.perm.stageUid === s.uid);
    case 'laser':
    case 'spotlight':
      if (board.closed) return false;
      if (board.kind === 'GROUP') return presented(board) && (s.staff || board.members.has(s.uid));
      if (board.kind === 'WORKSPACE') return s.staff && board.perm.showcase;
      return s.staff || s.canWrite;
  }
}
