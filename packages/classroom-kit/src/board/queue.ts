// The board's durable op queue. Imported as '@moravine/classroom-kit/board/queue'.
//
// Durable first, without waiting for it: board sync puts an own op here and
// sends it in the same breath. Awaiting the put would add an IndexedDB
// commit and, on the desktop, a full disk flush to every stroke's latency.
// What must never happen is that the server's Ack removes the op before its
// put has finished: the late put would leave a copy that comes back and is
// sent again at the next start. So every store keeps the commands of one op
// in call order: a remove starts only once the put before it has settled
// (success or failure), in IndexedDB and in the native mirror alike.

export {
  byClientSeq,
  QUEUE_MAX_BYTES,
  queueFull,
  type MirroredOp,
  type QueueMirror,
  type QueueStore,
  type QueueSummary,
} from './queue/store';
export { CommandLanes } from './queue/lanes';
export { MemoryQueue } from './queue/memory';
export {
  BYTES_RESCAN,
  IndexedDBQueue,
  LEASE_BEAT_MS,
  LEASE_DEAD_MS,
  LEGACY_TAB,
  PROC,
  pruneQueued,
  queueSummary,
  type IndexedDBQueueOptions,
  type QueueRow,
  type TabRow,
} from './queue/idb';
export { MirroredQueue } from './queue/mirrored';
export { defaultQueue, type DefaultQueueOptions } from './queue/default';
