import { IndexedDBQueue } from './idb';
import { MemoryQueue } from './memory';
import { MirroredQueue } from './mirrored';
import type { QueueMirror, QueueStore } from './store';

export interface DefaultQueueOptions {
  /** The page runs alone (desktop shell). */
  sole?: boolean;
  /** The native mirror, on the desktop. */
  mirror?: QueueMirror | null;
}

/** The board's queue for this platform: IndexedDB where it exists, else memory; mirrored when a mirror is given. */
export function defaultQueue(boardId: string, options: DefaultQueueOptions = {}): QueueStore {
  const store: QueueStore = IndexedDBQueue.available()
    ? new IndexedDBQueue(boardId, indexedDB, { sole: options.sole ?? false })
    : new MemoryQueue();
  return options.mirror ? new MirroredQueue(boardId, store, options.mirror) : store;
}
