// The student's own press that turns the mic on, explained when it fails:
// after a settle, unless an invitation, the help band or the button's own
// bubble already says it.

import { useCallback, useEffect, useRef } from 'react';
import type { RoomMediaProblem } from '../../../logic/device-check';
import { MIC_TRY_SETTLE_MS } from '../../../logic/mic';

export interface MicTryInput {
  problem: RoomMediaProblem | null;
  inviteOpen: boolean;
  helpUp: boolean;
  tell(key: 'micNoneToast' | 'micBlockedToast'): void;
}

/** Call the answer on each press that turns the mic on. */
export function useMicTryToast(i: MicTryInput): () => void {
  const input = useRef(i);
  input.current = i;
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const all = timers.current;
    return () => all.forEach(clearTimeout);
  }, []);
  return useCallback(() => {
    const blockedAtPress = input.current.problem === 'blocked';
    const id = setTimeout(() => {
      timers.current.delete(id);
      const l = input.current;
      if (!l.problem || l.inviteOpen || l.helpUp) return;
      if (blockedAtPress && l.problem === 'blocked') return;
      l.tell(l.problem === 'none' ? 'micNoneToast' : 'micBlockedToast');
    }, MIC_TRY_SETTLE_MS);
    timers.current.add(id);
  }, []);
}
