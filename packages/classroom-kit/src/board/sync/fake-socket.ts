// A scripted socket and server for board sync tests: records what the client
// sends and lets a test play the server's frames and closes.

import { create, fromBinary, toBinary, type MessageInitShape } from '@bufbuild/protobuf';
import { GetOpsResponseSchema } from '../../generated/moravine/collab/v1/collab_pb';
import { ObjectType, OpSchema, type Op } from '../../generated/moravine/collab/v1/op_pb';
import {
  ClientFrameSchema,
  ServerFrameSchema,
  type ClientFrame,
  type HelloOkSchema,
} from '../../generated/moravine/collab/v1/sync_pb';
import { u64 } from '../model/units';
import type { SyncSocket, SyncTimers } from './board-sync';

export class FakeSocket implements SyncSocket {
  binaryType = '';
  readyState = 0;
  readonly sent: ClientFrame[] = [];
  closedWith: { code: number; reason: string } | null = null;
  onopen: ((ev: unknown) => void) | null = null;
  onmessage: ((ev: { data: unknown }) => void) | null = null;
  onclose: ((ev: { code: number; reason: string }) => void) | null = null;
  onerror: ((ev: unknown) => void) | null = null;

  constructor(
    readonly url: string,
    readonly protocols: string[],
  ) {}

  send(data: Uint8Array): void {
    this.sent.push(fromBinary(ClientFrameSchema, data));
  }

  close(code?: number, reason?: string): void {
    this.closedWith = { code: code ?? 1005, reason: reason ?? '' };
    this.readyState = 3;
  }

  // ---- the server's side ----

  open(): void {
    this.readyState = 1;
    this.onopen?.({});
  }

  push(kind: MessageInitShape<typeof ServerFrameSchema>['kind']): void {
    const bytes = toBinary(ServerFrameSchema, create(ServerFrameSchema, { kind }));
    this.onmessage?.({ data: bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) });
  }

  helloOk(v: MessageInitShape<typeof HelloOkSchema> = {}): void {
    this.push({ case: 'helloOk', value: { protoVersion: 1, ...v } });
  }

  broadcast(seq: number, op: Op, uid = 'u-other'): void {
    this.push({ case: 'opBroadcast', value: { seq: u64(seq), op, uid } });
  }

  ack(opId: string, seq: number): void {
    this.push({ case: 'ack', value: { opId, seq: u64(seq) } });
  }

  serverClose(code: number, reason = ''): void {
    this.readyState = 3;
    this.onclose?.({ code, reason });
  }

  frames<C extends NonNullable<ClientFrame['kind']['case']>>(c: C) {
    return this.sent.filter((f) => f.kind.case === c).map((f) => f.kind.value as Extract<ClientFrame['kind'], { case: C }>['value']);
  }

  ops(): Op[] {
    return this.frames('op');
  }
}

/** Sockets a factory made, newest last. */
export function socketFactory() {
  const made: FakeSocket[] = [];
  const factory = (url: string, protocols: string[]) => {
    const s = new FakeSocket(url, protocols);
    made.push(s);
    return s;
  };
  return { made, factory, last: () => made[made.length - 1]! };
}

/** Timers over vitest's fake clock: the monotonic clock is the faked Date. */
export const fakeClockTimers: SyncTimers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  setInterval: (fn, ms) => setInterval(fn, ms),
  clearInterval: (h) => clearInterval(h as ReturnType<typeof setInterval>),
  monotonic: () => Date.now(),
};

let n = 0;
/** A pen stroke op on page p1 (a new object id each time unless given). */
export function strokeOp(id = `s${++n}`, groupId = ''): Op {
  return create(OpSchema, {
    pageId: 'p1',
    kind: { case: 'addObject', value: { object: { id, groupId, type: ObjectType.STROKE, zKey: id, props: { points: [0, 0, 10, 10] } } } },
  });
}

/** A server log for fetchOps: ops by seq, answered in pages. */
export function opsServer(log: Map<number, Op>) {
  const calls: { since: number; limit: number; pageId?: string }[] = [];
  const fetchOps = async (since: number, limit: number, pageId?: string) => {
    calls.push({ since, limit, pageId });
    const seqs = [...log.keys()].filter((s) => s > since).sort((a, b) => a - b);
    const page = seqs.slice(0, limit);
    const head = Math.max(0, ...log.keys());
    return toBinary(
      GetOpsResponseSchema,
      create(GetOpsResponseSchema, {
        ops: page.map((s) => ({ seq: u64(s), op: log.get(s)!, uid: 'u-other' })),
        headSeq: u64(head),
        more: seqs.length > limit,
      }),
    );
  };
  return { calls, fetchOps };
}
