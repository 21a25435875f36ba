// An OpBroadcast frame put together around the committed op's bytes: the
// op was already encoded by the fold, so only the broadcast's own few
// fields are encoded here. A message's fields may come in any order on the
// wire, so the op's field follows the others.

import { create, toBinary } from '@bufbuild/protobuf';
import type { Timestamp } from '@bufbuild/protobuf/wkt';
import { OpBroadcastSchema, ServerFrameSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/sync_pb';

// Both field numbers are under 16: their tags are one byte.
const LENGTH_DELIMITED = 2;
const OP_TAG = (OpBroadcastSchema.field.op.number << 3) | LENGTH_DELIMITED;
const FRAME_TAG = (ServerFrameSchema.field.opBroadcast.number << 3) | LENGTH_DELIMITED;

const varintSize = (n: number) => (n < 0x80 ? 1 : n < 0x4000 ? 2 : n < 0x200000 ? 3 : n < 0x10000000 ? 4 : 5);

function putVarint(out: Uint8Array, at: number, n: number): number {
  while (n >= 0x80) {
    out[at++] = (n & 0x7f) | 0x80;
    n >>>= 7;
  }
  out[at++] = n;
  return at;
}

/** `rest`: the broadcast without its op. */
export function opBroadcastFrame(rest: { seq: bigint; uid: string; late: boolean; serverTs: Timestamp }, op: Uint8Array): Uint8Array {
  const head = toBinary(OpBroadcastSchema, create(OpBroadcastSchema, rest));
  const body = head.byteLength + 1 + varintSize(op.byteLength) + op.byteLength;
  const out = new Uint8Array(1 + varintSize(body) + body);
  out[0] = FRAME_TAG;
  let at = putVarint(out, 1, body);
  out.set(head, at);
  at += head.byteLength;
  out[at++] = OP_TAG;
  at = putVarint(out, at, op.byteLength);
  out.set(op, at);
  return out;
}
