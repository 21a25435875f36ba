// The toast slot as a hook: the arbiter's state and the timer of the toast
// shown. Sources report through `send`; a handed-in toast through `push`.

import { useCallback, useEffect, useReducer } from 'react';
import { SLOT_START, slotStep, type Shown, type SlotEvent, type ToastSpec } from './toast-slot';

export interface ToastSlot {
  shown: Shown | null;
  push(spec: ToastSpec): void;
  send(e: SlotEvent): void;
}

export function useToastSlot(): ToastSlot {
  const [state, send] = useReducer(slotStep, SLOT_START);
  const shown = state.shown;
  useEffect(() => {
    if (!shown) return;
    const id = setTimeout(() => send({ kind: 'expire', id: shown.id }), shown.ms);
    return () => clearTimeout(id);
  }, [shown]);
  const push = useCallback((spec: ToastSpec) => send({ kind: 'push', spec }), []);
  return { shown, push, send };
}
