// Refusals of students' formulas that a test arms on a board: the next
// AddObject or SetProps whose first run is a formula is refused with the
// armed reason, the way the school refuses a formula it cannot keep.

import { RejectReason, type Op } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import type { BoardState } from './board-state';

/** The reasons a formula can be refused for. */
export const MATH_REFUSALS = [
  'MATH_INVALID',
  'OP_TOO_LARGE',
  'NO_PERMISSION',
  'BOARD_CLOSED',
  'OBJECT_DELETED',
  'UNKNOWN_OBJECT',
  'WRONG_PAGE',
  'UNKNOWN_PAGE',
  'PAGE_CHANGED',
] as const;
export type MathRefusal = (typeof MATH_REFUSALS)[number];

const armed = new WeakMap<BoardState, { reason: RejectReason; left: number }>();

export function armMathRefusal(board: BoardState, reason: MathRefusal, count: number): void {
  if (count <= 0) armed.delete(board);
  else armed.set(board, { reason: RejectReason[reason], left: count });
}

const isFormulaOp = (op: Op): boolean => {
  const k = op.kind;
  const props = k.case === 'addObject' ? k.value.object?.props : k.case === 'setProps' ? k.value.props : undefined;
  return !!props?.runs?.items[0]?.math;
};

/** The armed reason for this op, using up one refusal; null when it goes through as usual. */
export function takeMathRefusal(board: BoardState, op: Op): RejectReason | null {
  const a = armed.get(board);
  if (!a || !isFormulaOp(op)) return null;
  a.left -= 1;
  if (a.left <= 0) armed.delete(board);
  return a.reason;
}
