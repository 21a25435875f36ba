// Which devices still hold unsent parts of a board: what each device said at
// its last Hello, less the ops it has had settled since.

import type { BoardState } from './board-state';

export function noteUnsent(board: BoardState, deviceKey: string | null, pendingOps: number): void {
  if (!deviceKey) return;
  if (pendingOps > 0) board.unsent.set(deviceKey, pendingOps);
  else board.unsent.delete(deviceKey);
}

/** One op of the device settled (accepted or refused): it holds one fewer. */
export function settledFrom(board: BoardState, deviceKey: string | null): void {
  if (!deviceKey) return;
  const n = board.unsent.get(deviceKey);
  if (n === undefined) return;
  if (n <= 1) board.unsent.delete(deviceKey);
  else board.unsent.set(deviceKey, n - 1);
}
