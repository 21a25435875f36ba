// Connections to the collab server that the application wires: the
// flush-only one for a board the student may no longer open normally.

import { defaultQueue } from '@moravine/classroom-kit/board/queue';
import { BoardSync } from '@moravine/classroom-kit/board/sync';
import { OP_MIRROR } from '../op-mirror';
import { COLLAB_URL, collabProtocols, getToken, inShell } from '../shell';

/** A flush-only connection reads no content. */
export const FLUSH_ONLY_READ = 'kết nối chỉ xả không đọc nội dung';

export const collabSocketProtocols = async (): Promise<string[]> => collabProtocols(await getToken());

/** The board's durable queue here: IndexedDB, mirrored natively inside the desktop shell. */
export const boardQueue = (boardId: string) => defaultQueue(boardId, { sole: inShell, mirror: OP_MIRROR });

export function createFlushSync(boardId: string): BoardSync {
  const refuse = () => Promise.reject(new Error(FLUSH_ONLY_READ));
  return new BoardSync({
    boardId,
    url: COLLAB_URL,
    protocols: collabSocketProtocols,
    fetchOps: refuse,
    fetchSnapshot: refuse,
    queue: boardQueue(boardId),
    flushOnly: true,
  });
}
