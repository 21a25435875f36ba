// How the focus controller reaches the native focus lock: keeping the student
// in the class window, blocking screen capture, and hearing when focus leaves.

import { invoke, listen, listenSoon, hasShell, type Ipc, type Unlisten } from './ipc';

export type FocusLossCause = 'LEFT_APP' | 'SWITCHED_WINDOW';

/** What the native side sends; `at` is ms since the epoch. */
export type FocusChangePayload =
  | { type: 'lost'; cause: FocusLossCause; at: number }
  | { type: 'returned'; at: number }
  | { type: 'screens'; count: number; at: number };

/** What listeners get. */
export type FocusChange =
  | { type: 'lost'; cause: FocusLossCause; at: Date }
  | { type: 'returned'; at: Date }
  | { type: 'screens'; count: number; at: Date };

export type FocusListener = (change: FocusChange) => void;

export interface FocusBridge {
  /** Names of what this machine's focus lock can do; empty when nothing. */
  capabilities(): Promise<string[]>;
  lock(): Promise<void>;
  unlock(): Promise<void>;
  setCaptureBlock(on: boolean): Promise<void>;
  /** The returned function also works before the native listener is in place. */
  subscribe(listener: FocusListener): Unlisten;
}

export const FOCUS_CHANGED_EVENT = 'focus-lock://changed';

/** The change in a native payload, or null when the payload is not one. */
export function focusChangeOf(payload: unknown): FocusChange | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const p = payload as Record<string, unknown>;
  if (typeof p.at !== 'number' || !Number.isFinite(p.at)) return null;
  const at = new Date(p.at);
  switch (p.type) {
    case 'lost':
      return p.cause === 'LEFT_APP' || p.cause === 'SWITCHED_WINDOW' ? { type: 'lost', cause: p.cause, at } : null;
    case 'returned':
      return { type: 'returned', at };
    case 'screens':
      return typeof p.count === 'number' && Number.isInteger(p.count) && p.count >= 0
        ? { type: 'screens', count: p.count, at }
        : null;
    default:
      return null;
  }
}

const done = (): void => undefined;

export function createShellFocusBridge(ipc: Ipc): FocusBridge {
  return {
    async capabilities() {
      const names = await ipc.invoke<unknown>('plugin:focus-lock|capabilities');
      return Array.isArray(names) ? names.filter((n): n is string => typeof n === 'string') : [];
    },
    lock: () => ipc.invoke('plugin:focus-lock|lock').then(done),
    unlock: () => ipc.invoke('plugin:focus-lock|unlock').then(done),
    setCaptureBlock: (on) => ipc.invoke('plugin:focus-lock|set_capture_block', { on }).then(done),
    subscribe(listener) {
      return ipc.listenSoon<unknown>(FOCUS_CHANGED_EVENT, (payload) => {
        const change = focusChangeOf(payload);
        if (change) listener(change);
        else console.warn('[focus] unexpected change payload', payload);
      });
    },
  };
}

export const shellFocusBridge: FocusBridge = createShellFocusBridge({ hasShell, invoke, listen, listenSoon });
