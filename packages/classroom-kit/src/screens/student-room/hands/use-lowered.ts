// Why a raised hand went down, when the student did not lower it: the
// teacher lowered it (said after a settle, unless something else explains
// it), or the class split into groups (said whichever update comes first).

import { useEffect, useRef } from 'react';
import { GROUPS_LOWER_START, LOWER_SETTLE_MS, loweredByGroupsStep, teacherMayHaveLowered } from '../../../logic/hands';

export interface LoweredInput {
  handUp: boolean;
  ownLowerAt: number | null;
  atBoard: boolean;
  groups: boolean;
  /** Last speak invitation or board call, else null. */
  calledAt: number | null;
  tell(): void;
}

export function useLoweredByTeacher(i: LoweredInput): void {
  const input = useRef(i);
  input.current = i;
  const wasUp = useRef(i.handUp);
  useEffect(() => {
    const dropped = wasUp.current && !i.handUp;
    wasUp.current = i.handUp;
    if (!dropped) return;
    const at = Date.now();
    if (!teacherMayHaveLowered({ ...input.current, now: at })) return;
    const id = setTimeout(() => {
      const l = input.current;
      if (l.groups || (l.calledAt !== null && l.calledAt >= at)) return;
      l.tell();
    }, LOWER_SETTLE_MS);
    return () => clearTimeout(id);
  }, [i.handUp]);
}

export function useLoweredByGroups(handUp: boolean, running: boolean, tell: () => void): void {
  const s = useRef(GROUPS_LOWER_START);
  const tellRef = useRef(tell);
  tellRef.current = tell;
  useEffect(() => {
    const { next, say } = loweredByGroupsStep(s.current, handUp, running);
    s.current = next;
    if (say) tellRef.current();
  }, [handUp, running]);
}
