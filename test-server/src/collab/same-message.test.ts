import { clone, create, equals, fromBinary, toBinary, type MessageInitShape } from '@bufbuild/protobuf';
import { describe, expect, it } from 'vitest';
import { DeleteSchema, ObjectType, OpSchema, TextRunsSchema, type Op } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { sameMessage } from './same-message';

const stroke: MessageInitShape<typeof OpSchema> = {
  opId: 'o1',
  pageId: 'pg-1',
  kind: {
    case: 'addObject',
    value: {
      object: {
        id: 's1',
        type: ObjectType.STROKE,
        zKey: 'z1',
        props: { color: 'blue', size: 2, points: [1, 2, 3], ink: new Uint8Array([1, 2]), runs: { items: [{ text: 'a', math: 'x' }] } },
      },
    },
  },
};

/** The op as the fold has it: decoded from its bytes, then changed. */
function changed(change: (op: Op) => void): Op {
  const op = fromBinary(OpSchema, toBinary(OpSchema, create(OpSchema, stroke)));
  change(op);
  return op;
}

const props = (op: Op) => (op.kind.case === 'addObject' ? op.kind.value.object!.props! : undefined)!;

describe('sameMessage answers as protobuf equals', () => {
  it.each<[string, (op: Op) => void]>([
    ['nothing changed', () => {}],
    ['a string', (op) => void (op.opId = 'o2')],
    ['a nested string (the z-key the fold frees)', (op) => void (op.kind.case === 'addObject' && (op.kind.value.object!.zKey = 'z2'))],
    ['an optional field set to its zero', (op) => void (props(op).rotation = 0)],
    ['an optional field left out', (op) => void (props(op).color = undefined)],
    ['a list element', (op) => void (props(op).points[1] = 9)],
    ['a list shorter', (op) => void props(op).points.pop()],
    ['a list emptied', (op) => void (props(op).points = [])],
    ['a byte', (op) => void (props(op).ink[0] = 7)],
    ['bytes longer', (op) => void (props(op).ink = new Uint8Array([1, 2, 3]))],
    ['a message in a list', (op) => void (props(op).runs!.items[0]!.math = '')],
    ['an optional message emptied', (op) => void (props(op).runs = create(TextRunsSchema))],
    ['an optional message left out', (op) => void (props(op).runs = undefined)],
    ['a 64-bit integer', (op) => void (op.baseSeq = 3n)],
    ['the oneof case', (op) => void (op.kind = { case: 'delete', value: create(DeleteSchema, { id: 's1' }) })],
    ['unknown fields only', (op) => void ((op as { $unknown?: unknown }).$unknown = [{ no: 99, wireType: 0, data: new Uint8Array([1]) }])],
  ])('%s', (_name, change) => {
    const a = changed(() => {});
    const b = changed(change);
    expect(sameMessage(a, b)).toBe(equals(OpSchema, a, b));
    expect(sameMessage(b, a)).toBe(equals(OpSchema, b, a));
    expect(sameMessage(a, clone(OpSchema, a))).toBe(true);
  });
});
