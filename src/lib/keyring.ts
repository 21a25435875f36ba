// What the page knows about the machine's keyring (the shell's secret store):
// whether its unlock prompt is up right now, and how the last secret call
// ended. Screens read it to speak of the keyring, never of the network.

/** The shell's fixed answers for these two failures. */
export const KEYRING_REFUSED = 'chuỗi khoá của máy chưa được mở khoá';
export const KEYRING_ABSENT = 'máy này không có dịch vụ chuỗi khoá';
/** The shell's event while its unlock prompt is up: `{waiting: boolean}`. */
export const KEYRING_PROMPT_EVENT = 'moravine://chuoi-khoa';

/** refused: the student cancelled the unlock; absent: no keyring on this desktop; failed: anything else. */
export type KeyringProblem = 'refused' | 'absent' | 'failed';

export function keyringProblemOf(e: unknown): KeyringProblem {
  if (e === KEYRING_REFUSED) return 'refused';
  if (e === KEYRING_ABSENT) return 'absent';
  return 'failed';
}

export interface KeyringState {
  /** The unlock prompt is up and a secret call waits on the student. */
  waiting: boolean;
  /** How the last secret call ended; null after a success. */
  problem: KeyringProblem | null;
}

export interface KeyringStatus {
  get(): KeyringState;
  subscribe(listener: () => void): () => void;
  promptChanged(waiting: boolean): void;
  /** A secret call ended: null for success, else its rejection. */
  callEnded(failure: { error: unknown } | null): void;
}

export function createKeyringStatus(): KeyringStatus {
  let state: KeyringState = { waiting: false, problem: null };
  const listeners = new Set<() => void>();
  function set(next: KeyringState): void {
    if (next.waiting === state.waiting && next.problem === state.problem) return;
    state = next;
    for (const l of [...listeners]) l();
  }
  return {
    get: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    promptChanged: (waiting) => set({ ...state, waiting }),
    // Calls run one at a time in the shell, so an answer means no prompt is
    // up any more, even if its "gone" event was lost.
    callEnded: (failure) => set({ waiting: false, problem: failure ? keyringProblemOf(failure.error) : null }),
  };
}

/** Text keys of the app table for a problem: a title and what to do. */
export function keyringTextKeys(problem: KeyringProblem): { title: string; text: string } {
  return { title: `keyring.${problem}`, text: `keyring.${problem}Text` };
}
