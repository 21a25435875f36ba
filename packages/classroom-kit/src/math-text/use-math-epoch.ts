// The formula runtime's epoch: goes up when the module is ready (or gave
// up), so that pictures drawn before are drawn again.

import { useSyncExternalStore } from 'react';
import { mathEpoch, onMathFailed, onMathReady } from '../board/math/runtime';

function subscribe(changed: () => void): () => void {
  const offReady = onMathReady(changed);
  const offFailed = onMathFailed(changed);
  return () => {
    offReady();
    offFailed();
  };
}

export const useMathEpoch = (): number => useSyncExternalStore(subscribe, mathEpoch, mathEpoch);
