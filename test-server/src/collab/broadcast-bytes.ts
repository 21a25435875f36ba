// An OpBroadcast frame put together around the committed op's bytes: the
// op was already encoded by the fold, so only the broadcast's own few
// fields are encoded here. A message's fields may come in any order on the
// wire, so the op's field follows the others.

import { create, toBinary } from '@bufbuild/protobuf';
import type { Timestamp } from '@bufbuild/protobuf/wkt';
import { BinaryWriter, WireType } from '@bufbuild/protobuf/wire';
import { OpBroadcastSchema, ServerFrameSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/sync_pb';

const OP_FIELD = OpBroadcastSchema.field.op.number;
const FRAME_FIELD = ServerFrameSchema.field.opBroadcast.number;

/** `rest`: the broadcast without its op. */
export function opBroadcastFrame(rest: { seq: bigint; uid: string; late: boolean; serverTs: Timestamp }, op: Uint8Array): Uint8Array {
  const head = toBinary(OpBroadcastSchema, create(OpBroadcastSchema, rest));
  const w = new BinaryWriter();
  w.tag(FRAME_FIELD, WireType.LengthDelimited);
  w.fork();
  w.raw(head);
  w.tag(OP_FIELD, WireType.LengthDelimited).bytes(op);
  w.join();
  return w.finish();
}
