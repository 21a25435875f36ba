// Hot paths of the board model: piece encoding, z-keys on a full page and
// op application. Run with `npx vitest bench --run`.

import { fromBinary, toBinary } from '@bufbuild/protobuf';
import { bench, describe } from 'vitest';
import { ObjectType, OpSchema, type Op } from '../generated/moravine/collab/v1/op_pb';
import {
  applyToPage,
  decodePoints,
  encodePoints,
  newPage,
  nextZKey,
  ops,
  type BObject,
  type PageState,
} from './model';

// A 600-point piece (the most one AddObject carries): a wavy line across the page.
const piece: number[] = [];
for (let i = 0; i < 600; i++) piece.push(100 + i * 2.3 + Math.sin(i / 7) * 3.17, 450 + Math.cos(i / 11) * 120.41);
const pieceWire = encodePoints(piece);

const stroke = (id: string, zKey: string, points: number[]): BObject => ({
  id,
  type: ObjectType.STROKE,
  groupId: '',
  zKey,
  props: { points, color: 'blue', size: 4 },
});

function fullPage(n: number, points: number[]): PageState {
  const p = newPage();
  for (let i = 0; i < n; i++) p.objects.set(`o${i}`, stroke(`o${i}`, nextZKey(p, 1_700_000_000_000 + i), points));
  return p;
}

describe('points', () => {
  bench('encodePoints, 600 points', () => {
    encodePoints(piece);
  });
  bench('decodePoints, 600 points', () => {
    decodePoints(pieceWire);
  });
});

describe('z-keys', () => {
  const page = fullPage(5000, []);
  bench('nextZKey on a 5,000-object page', () => {
    nextZKey(page);
  });
});

describe('applyToPage', () => {
  // Received ops, decoded from bytes as the sync hands them over.
  const received = (op: Op): Op => fromBinary(OpSchema, toBinary(OpSchema, op));
  const addOps = Array.from({ length: 1000 }, (_, i) => received(ops.addObject('p', stroke(`s${i}`, `k${i}`, piece))));
  const small = [10, 10, 20, 20, 30, 15, 40, 30];
  const page = fullPage(300, small);
  const ids = [...page.objects.keys()];
  const propsOps = ids.map((id) => received(ops.setProps('p', id, { points: small, color: 'red', size: 8 })));
  const move = received(ops.transformObjects('p', ids, { a: 1e6, b: 0, c: 0, d: 1e6, e: 5, f: -5, rot: 0, scale: 1e6 }));
  // An eighth of a turn and back, so the piece stays on the page.
  const turn = received(ops.transformObjects('p', ['o0'], { a: 707107, b: 707107, c: -707107, d: 707107, e: 0, f: 0, rot: 4500, scale: 1e6 }));
  const back = received(ops.transformObjects('p', ['o0'], { a: 707107, b: -707107, c: 707107, d: 707107, e: 0, f: 0, rot: -4500, scale: 1e6 }));
  const longPage = fullPage(1, piece);

  let i = 0;
  bench('AddObject of a 600-point piece', () => {
    const p = newPage();
    applyToPage(p, addOps[i++ % addOps.length]!, 'u', i);
  });
  bench('SetProps, 300-object page', () => {
    applyToPage(page, propsOps[i++ % propsOps.length]!, 'u', i);
  });
  bench('TransformObjects of 300 objects (4 points each)', () => {
    applyToPage(page, move, 'u');
  });
  bench('TransformObjects of one 600-point piece', () => {
    applyToPage(longPage, i++ % 2 ? back : turn, 'u');
  });
});
