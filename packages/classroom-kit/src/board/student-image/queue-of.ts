// The one upload queue of each board engine, made on first use and
// disposed with its engine, and the hook that counts its photos.

import { useSyncExternalStore } from 'react';
import { indexedDbStash, type ImageStash } from '../image-stash/stash';
import { ImageQueue, type QueueEngine, type QueueEnv } from './queue';

export interface QueueHost extends QueueEngine {
  readonly boardId?: string;
  onDisposed?(fn: () => void): () => void;
}

const queues = new WeakMap<QueueHost, ImageQueue>();

let stashOfPage: ImageStash | null | undefined;

function pageEnv(): QueueEnv {
  stashOfPage ??= indexedDbStash();
  return {
    timers: { setTimeout: (fn, ms) => setTimeout(fn, ms), clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>) },
    now: () => Date.now(),
    events: typeof window !== 'undefined' ? window : null,
    stash: stashOfPage,
  };
}

/** The queue of that engine; with a board id it keeps unsent photos in the durable store. */
export function imageQueueOf(engine: QueueHost, board?: string, env: QueueEnv = pageEnv()): ImageQueue {
  let q = queues.get(engine);
  if (q) return q;
  q = new ImageQueue(engine, board ?? null, env);
  queues.set(engine, q);
  const made = q;
  engine.onDisposed?.(() => made.dispose());
  return q;
}

/** The queue of the engine's own board. */
export function engineImageQueue(engine: QueueHost, env?: QueueEnv): ImageQueue {
  return imageQueueOf(engine, engine.boardId, env);
}

const none = () => 0;
const noSub = () => () => {};

/** Photos of the engine not yet placed (the work is not saved while there are some). */
export function useImagesPending(engine: QueueHost | null): number {
  const q = engine ? engineImageQueue(engine) : null;
  return useSyncExternalStore(q ? q.subscribe : noSub, q ? () => q.getSnapshot().items.length : none, q ? () => q.getSnapshot().items.length : none);
}
