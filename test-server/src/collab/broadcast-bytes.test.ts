import { create, equals, fromBinary, toBinary } from '@bufbuild/protobuf';
import { timestampFromMs } from '@bufbuild/protobuf/wkt';
import { describe, expect, it } from 'vitest';
import { ObjectType, OpSchema, type Op } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { ServerFrameSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/sync_pb';
import { opBroadcastFrame } from './broadcast-bytes';

const stroke = (points: number) =>
  create(OpSchema, {
    opId: 'o.1',
    pageId: 'pg-1',
    kind: { case: 'addObject', value: { object: { id: 's1', type: ObjectType.STROKE, zKey: 'k', props: { color: 'blue', points: Array.from({ length: points }, (_, i) => i) } } } },
  });

describe('a broadcast around the op as encoded', () => {
  it.each<[string, Op, { seq: bigint; uid: string; late: boolean }]>([
    ['an empty op', create(OpSchema, {}), { seq: 1n, uid: '', late: false }],
    ['a small stroke', stroke(4), { seq: 7n, uid: 'u-an', late: false }],
    // Past 127 bytes the op's length takes two bytes, past 16,383 three.
    ['a stroke of 200 points, sent late', stroke(200), { seq: 2n ** 40n, uid: 'u-binh', late: true }],
    ['a stroke of 5,000 points', stroke(5000), { seq: 3n, uid: 'u-an', late: false }],
  ])('%s decodes to the frame encoded whole', (_name, op, rest) => {
    const serverTs = timestampFromMs(1_760_000_000_123);
    const bytes = opBroadcastFrame({ ...rest, serverTs }, toBinary(OpSchema, op));
    const whole = create(ServerFrameSchema, { kind: { case: 'opBroadcast', value: { ...rest, serverTs, op } } });
    expect(equals(ServerFrameSchema, fromBinary(ServerFrameSchema, bytes), whole)).toBe(true);
    expect(bytes.byteLength).toBe(toBinary(ServerFrameSchema, whole).byteLength);
  });
});
