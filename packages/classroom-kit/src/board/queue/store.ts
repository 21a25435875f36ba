// What every durable queue offers board sync, and the op encoding the stores
// share. A store holds one board's own ops that the server has not settled.

import { fromBinary, toBinary } from '@bufbuild/protobuf';
import { OpSchema, type Op } from '../../generated/moravine/collab/v1/op_pb';

/** Encoded ops one board may hold (all tabs together) before it counts as full. */
export const QUEUE_MAX_BYTES = 5 * 1024 * 1024;

export function queueFull(bytes: number): boolean {
  return bytes >= QUEUE_MAX_BYTES;
}

/**
 * One board's durable queue. Commands for one op take effect in call order:
 * a `remove` never overtakes the `put` before it, so callers need not await
 * a put before the op can be settled.
 */
export interface QueueStore {
  /** Pending ops in flush order, ops adopted from dead sessions last. */
  load(): Promise<Op[]>;
  /** Stores the op, or replaces the one with its `op_id`. */
  put(op: Op): Promise<void>;
  /** Drops the op, whichever session holds it. */
  remove(opId: string): Promise<void>;
  /** Drops this session's ops of the board. */
  clear(): Promise<void>;
  /** Encoded bytes held for the board, to compare with QUEUE_MAX_BYTES. */
  bytes(): Promise<number>;
  /** Takes over dead sessions' ops, numbered after `after`. */
  adopt?(after: number): Promise<Op[]>;
  /** Gives the session's lease up at once. */
  release?(): Promise<void>;
  /** Takes the lease up again after a release. */
  renew?(): Promise<void>;
  /** When the oldest op still held for the board was written (ms), or null. */
  since?(): Promise<number | null>;
}

/** One op as the native mirror gives it back. */
export interface MirroredOp {
  bytes: Uint8Array;
  /** Milliseconds since the epoch when it was written. */
  at: number;
}

/**
 * The durable copy outside the web view. Like QueueStore, an implementation
 * keeps the commands of one op in call order.
 */
export interface QueueMirror {
  put(boardId: string, opId: string, bytes: Uint8Array, at: number): Promise<void>;
  remove(boardId: string, opId: string): Promise<void>;
  load(boardId: string): Promise<MirroredOp[]>;
  clear(boardId: string): Promise<void>;
}

export interface QueueSummary {
  boardId: string;
  ops: number;
  /** Distinct non-empty page ids. */
  pageIds: string[];
}

/** Flush order. */
export function byClientSeq(a: Op, b: Op): number {
  return a.clientSeq < b.clientSeq ? -1 : a.clientSeq > b.clientSeq ? 1 : 0;
}

export function encodeOp(op: Op): Uint8Array {
  return toBinary(OpSchema, op);
}

/** The op, or null when the bytes are not one. */
export function decodeOp(bytes: Uint8Array): Op | null {
  try {
    return fromBinary(OpSchema, bytes);
  } catch {
    return null;
  }
}
