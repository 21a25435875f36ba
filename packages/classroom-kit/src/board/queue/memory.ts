// The queue where nothing can persist (no IndexedDB) or nothing needs to
// (read-only boards). It lives as long as the page.

import type { Op } from '../../generated/moravine/collab/v1/op_pb';
import { byClientSeq, decodeOp, encodeOp, type QueueStore } from './store';

export class MemoryQueue implements QueueStore {
  // Encoded, so that later changes to the caller's op object do not leak in.
  private readonly ops = new Map<string, Uint8Array>();

  async load(): Promise<Op[]> {
    const out: Op[] = [];
    for (const bytes of this.ops.values()) {
      const op = decodeOp(bytes);
      if (op) out.push(op);
    }
    return out.sort(byClientSeq);
  }

  async put(op: Op): Promise<void> {
    this.ops.set(op.opId, encodeOp(op));
  }

  async remove(opId: string): Promise<void> {
    this.ops.delete(opId);
  }

  async clear(): Promise<void> {
    this.ops.clear();
  }

  async bytes(): Promise<number> {
    let total = 0;
    for (const bytes of this.ops.values()) total += bytes.byteLength;
    return total;
  }
}
