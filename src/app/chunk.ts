// A part of the front end that arrives with its first use: its files are
// fetched by one dynamic import, joined by everyone who asks meanwhile, and
// fetched again after a failure. A failure is shown only to a screen that
// waits for the part; a warm-up in the background that fails is forgotten,
// so the screen's own attempt starts afresh.

import { NetworkFailure } from '../lib/errors';

export type ChunkState<T> =
  | { status: 'idle' }
  | { status: 'loading' }
  | { status: 'ready'; value: T }
  | { status: 'failed'; error: NetworkFailure };

interface Attempt<T> {
  promise: Promise<T>;
  /** A screen waits on it: its failure is shown. */
  shown: boolean;
}

export interface Chunk<T> {
  getState(): ChunkState<T>;
  subscribe(listener: () => void): () => void;
  /** The part for a screen that waits: its failure becomes the state. */
  load(): Promise<T>;
  /** Fetches it in the background; a failure leaves no trace. */
  warm(): void;
}

const IDLE = { status: 'idle' } as const;
const LOADING = { status: 'loading' } as const;

/** `importer` is the dynamic import; nothing is fetched until the part is asked for. */
export function createChunk<T>(importer: () => Promise<T>): Chunk<T> {
  let state: ChunkState<T> = IDLE;
  let current: Attempt<T> | null = null;
  const listeners = new Set<() => void>();
  const set = (next: ChunkState<T>) => {
    state = next;
    for (const l of [...listeners]) l();
  };

  const attempt = (): Attempt<T> => {
    if (current) return current;
    const a: Attempt<T> = { shown: false, promise: null as unknown as Promise<T> };
    current = a;
    set(LOADING);
    // The import may throw before it returns a promise (a test double does).
    a.promise = Promise.resolve()
      .then(importer)
      .then(
        (value) => {
          set({ status: 'ready', value });
          return value;
        },
        (e: unknown) => {
          current = null;
          const error = e instanceof NetworkFailure ? e : new NetworkFailure(e);
          set(a.shown ? { status: 'failed', error } : IDLE);
          throw error;
        },
      );
    return a;
  };

  return {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    load() {
      const a = attempt();
      a.shown = true;
      return a.promise;
    },
    warm() {
      attempt().promise.catch(() => undefined);
    },
  };
}

type IdleHost = {
  setTimeout: (fn: () => void, ms: number) => unknown;
  requestIdleCallback?: (fn: () => void, opts: { timeout: number }) => unknown;
};

/** The longest a warm-up waits for an idle moment. */
export const WARM_IDLE_TIMEOUT_MS = 2000;

/** Runs `fn` when the page is next idle (at most 2 s later), or on the next turn where idle callbacks do not exist. */
export function whenIdle(fn: () => void, host: IdleHost = globalThis as unknown as IdleHost): void {
  if (typeof host.requestIdleCallback === 'function') host.requestIdleCallback(fn, { timeout: WARM_IDLE_TIMEOUT_MS });
  else host.setTimeout(fn, 0);
}
