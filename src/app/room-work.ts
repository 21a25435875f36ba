// The student's own work in class: the kit's work controller over the work
// board's sync, made once the work board is known and kept for the lesson,
// with the board as read, which the work screen starts from.

import type { ApolloClient } from '@apollo/client';
import type { BoardSync } from '@moravine/classroom-kit/board/sync';
import { WorkspaceController } from '@moravine/classroom-kit/board/workspace';
import type { BoardFieldsFragment } from '../api';
import { boardInitOf } from '../lib/collab';
import { boardPhotoOptions } from './room-photos';

const boards = new WeakMap<WorkspaceController, BoardFieldsFragment>();

export function roomWorkOf(sync: BoardSync, board: BoardFieldsFragment, viewerId: string, client?: ApolloClient): WorkspaceController {
  const work = new WorkspaceController({ sync, initial: boardInitOf(board), viewerId, ...(client ? boardPhotoOptions(client, board.id) : {}) });
  boards.set(work, board);
  return work;
}

/** The work board as read when its controller was made. */
export function workBoardOf(work: WorkspaceController): BoardFieldsFragment | null {
  return boards.get(work) ?? null;
}
