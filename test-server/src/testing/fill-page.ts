// Strokes committed straight into a board of a running server, as its
// owner drew them: a page with a long history for catch-up and thumbnails.

import { create } from '@bufbuild/protobuf';
import { ObjectType, OpSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import type { SchoolServer } from '../server';

/** `n` strokes of `points` points each on the page; answers the board's head. */
export function fillPage(server: SchoolServer, boardId: string, pageId: string, uid: string, n: number, points = 24): number {
  const board = server.world.boards.get(boardId);
  const account = server.world.accounts.get(uid);
  if (!board || !account) throw new Error(`no board ${boardId} or account ${uid}`);
  // Drawn while the lesson ran: a board closed since takes them too.
  const closed = board.closed;
  board.closed = false;
  let head = 0;
  try {
    for (let i = 0; i < n; i++) {
      const pts = [100 + ((i * 37) % 1400), 100 + ((i * 53) % 700)];
      for (let k = 1; k < points; k++) pts.push(30, ((k * 7) % 11) - 5);
      const seq = board.log.length + 1;
      const id = `${pageId}-s${seq}`;
      const op = create(OpSchema, {
        opId: `fill-${id}`,
        pageId,
        kind: { case: 'addObject', value: { object: { id, type: ObjectType.STROKE, zKey: `a${String(seq).padStart(6, '0')}`, props: { color: '#1f4fd1', size: 4, points: pts } } } },
      });
      const res = server.hub.commit(board, op, account, false, { flushOnly: false, skewMs: 0 });
      if (!res.outcome.ok) throw new Error(`stroke ${i} refused: ${res.outcome.reason}`);
      head = res.outcome.seq;
    }
  } finally {
    board.closed = closed;
  }
  return head;
}
