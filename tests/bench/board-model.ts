// Hot paths of the board model: piece encoding, z-keys on a full page and
// op application, on pages without and with kept hit boxes.
// Run: npx tsx tests/bench/board-model.ts

import { fromBinary, toBinary } from '@bufbuild/protobuf';
import { ObjectType, OpSchema, type Op } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import {
  applyToPage,
  decodePoints,
  encodePoints,
  newPage,
  nextZKey,
  ops,
  topAt,
  type BObject,
  type PageState,
} from '@moravine/classroom-kit/board/model';
import { harness, printTable, time } from './measure';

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

// Received ops, decoded from bytes as the sync hands them over.
const received = (op: Op): Op => fromBinary(OpSchema, toBinary(OpSchema, op));
const addOps = Array.from({ length: 1000 }, (_, i) => received(ops.addObject('p', stroke(`s${i}`, `k${i}`, piece))));
const small = [10, 10, 20, 20, 30, 15, 40, 30];
const zPage = fullPage(5000, []);

function applyRows(boxed: boolean, label: string) {
  const page = fullPage(300, small);
  const longPage = fullPage(1, piece);
  // The pieces go onto a page of their own, replacing each other after 1,000.
  const addPage = newPage();
  // A hit test makes a page keep boxes, which every op then updates.
  if (boxed) for (const p of [page, longPage, addPage]) topAt(p, 0, 0);
  const ids = [...page.objects.keys()];
  const propsOps = ids.map((id) => received(ops.setProps('p', id, { points: small, color: 'red', size: 8 })));
  const move = received(ops.transformObjects('p', ids, { a: 1e6, b: 0, c: 0, d: 1e6, e: 5, f: -5, rot: 0, scale: 1e6 }));
  // An eighth of a turn and back, so the piece stays on the page.
  const turn = received(ops.transformObjects('p', ['o0'], { a: 707107, b: 707107, c: -707107, d: 707107, e: 0, f: 0, rot: 4500, scale: 1e6 }));
  const back = received(ops.transformObjects('p', ['o0'], { a: 707107, b: -707107, c: 707107, d: 707107, e: 0, f: 0, rot: -4500, scale: 1e6 }));
  let i = 0;
  return [
    time(`AddObject of a 600-point piece${label}`, () => applyToPage(addPage, addOps[i++ % addOps.length]!, 'u', i)),
    time(`SetProps, 300-object page${label}`, () => applyToPage(page, propsOps[i++ % propsOps.length]!, 'u', i)),
    time(`TransformObjects of 300 objects (4 points each)${label}`, () => applyToPage(page, move, 'u')),
    time(`TransformObjects of one 600-point piece${label}`, () => applyToPage(longPage, i++ % 2 ? back : turn, 'u')),
  ];
}

console.log(harness());
printTable('board model', [
  time('encodePoints, 600 points', () => encodePoints(piece)),
  time('decodePoints, 600 points', () => decodePoints(pieceWire)),
  time('nextZKey on a 5,000-object page', () => nextZKey(zPage)),
]);
printTable('applyToPage', [...applyRows(false, ''), ...applyRows(true, ', boxes kept')]);
