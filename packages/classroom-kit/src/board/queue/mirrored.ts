// The desktop's queue: every write goes to the inner (IndexedDB) store and to
// the native mirror, whose files survive the loss of the web view's storage.
// The mirror is best effort: when it fails, the inner store goes on alone.

import type { Op } from '../../generated/moravine/collab/v1/op_pb';
import { fromU64, u64 } from '../model/units';
import { byClientSeq, decodeOp, encodeOp, type MirroredOp, type QueueMirror, type QueueStore } from './store';

function attempt(call: () => Promise<void>): Promise<void> {
  try {
    return Promise.resolve(call());
  } catch (e) {
    return Promise.reject(e);
  }
}

export class MirroredQueue implements QueueStore {
  readonly boardId: string;
  readonly adopt?: (after: number) => Promise<Op[]>;
  readonly release?: () => Promise<void>;
  readonly renew?: () => Promise<void>;
  private readonly inner: QueueStore;
  private readonly mirror: QueueMirror;
  private readonly now: () => number;
  /** Oldest write time among the ops restored from the mirror. */
  private restoredAt: number | null = null;
  private warned = false;

  constructor(boardId: string, inner: QueueStore, mirror: QueueMirror, now: () => number = Date.now) {
    this.boardId = boardId;
    this.inner = inner;
    this.mirror = mirror;
    this.now = now;
    // Only what the inner store can do: sync asks whether a queue adopts.
    const { adopt, release, renew } = inner;
    if (adopt) {
      this.adopt = async (after) => {
        const ops = await adopt.call(inner, after);
        await Promise.all(ops.map((op) => this.quiet(() => this.mirror.put(this.boardId, op.opId, encodeOp(op), this.now()))));
        return ops;
      };
    }
    if (release) this.release = () => release.call(inner);
    if (renew) this.renew = () => renew.call(inner);
  }

  private warn(e: unknown): void {
    if (this.warned) return;
    this.warned = true;
    console.warn('[queue] native mirror failed, going on without it:', e);
  }

  private quiet(call: () => Promise<void>): Promise<void> {
    return attempt(call).catch((e: unknown) => this.warn(e));
  }

  // Both stores at once; completes when both have answered, failing only
  // with the inner store.
  private async both(mirror: () => Promise<void>, inner: () => Promise<void>): Promise<void> {
    const [, own] = await Promise.allSettled([this.quiet(mirror), attempt(inner)]);
    if (own.status === 'rejected') throw own.reason;
  }

  put(op: Op): Promise<void> {
    const bytes = encodeOp(op);
    return this.both(
      () => this.mirror.put(this.boardId, op.opId, bytes, this.now()),
      () => this.inner.put(op),
    );
  }

  remove(opId: string): Promise<void> {
    return this.both(
      () => this.mirror.remove(this.boardId, opId),
      () => this.inner.remove(opId),
    );
  }

  clear(): Promise<void> {
    this.restoredAt = null;
    return this.both(
      () => this.mirror.clear(this.boardId),
      () => this.inner.clear(),
    );
  }

  async load(): Promise<Op[]> {
    const own = await this.inner.load();
    let mirrored: MirroredOp[] = [];
    try {
      mirrored = await this.mirror.load(this.boardId);
    } catch (e) {
      this.warn(e);
    }
    // What the mirror has and the web view's storage lost.
    const known = new Set(own.map((op) => op.opId));
    const back: Array<{ op: Op; at: number }> = [];
    for (const m of mirrored) {
      const op = m.bytes.byteLength > 0 ? decodeOp(m.bytes) : null;
      if (!op || op.opId === '' || known.has(op.opId)) continue;
      known.add(op.opId);
      back.push({ op, at: m.at });
    }
    if (back.length === 0) return own;
    // The files keep their old numbers, so every restore puts them in the same order.
    back.sort((a, b) => byClientSeq(a.op, b.op));
    const last = own.at(-1);
    let n = last ? fromU64(last.clientSeq) : 0;
    let oldest = Number.POSITIVE_INFINITY;
    for (const r of back) {
      n += 1;
      r.op.clientSeq = u64(n);
      oldest = Math.min(oldest, r.at);
    }
    this.restoredAt = this.restoredAt === null ? oldest : Math.min(this.restoredAt, oldest);
    await Promise.allSettled(back.map((r) => attempt(() => this.inner.put(r.op))));
    return [...own, ...back.map((r) => r.op)];
  }

  bytes(): Promise<number> {
    return this.inner.bytes();
  }

  async since(): Promise<number | null> {
    const own = this.inner.since ? await this.inner.since() : null;
    const restored = this.restoredAt;
    if (own === null) return restored;
    return restored === null ? own : Math.min(own, restored);
  }
}
