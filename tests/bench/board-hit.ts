// Hot paths of pointer handling and text: the hit test of a full page (every
// pointer move of the select tool and the eraser), with kept boxes against
// the exact scan of every object in the same run; the same hit test from
// 1,000 to 100,000 objects against an R-tree (rbush, bulk-loaded with the
// same boxes and followed by the same exact tests) and against reading
// every kept box, at random points, in a clearing among the objects and
// off the page; and the layout of the largest text box.
// Run: npx tsx tests/bench/board-hit.ts

import RBush from 'rbush';
import { ObjectType } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { keptBoxes } from '@moravine/classroom-kit/board/model/boxes';
import { xfTranslate } from '@moravine/classroom-kit/board/transform';
import {
  applyToPage,
  newPage,
  nextZKey,
  ops,
  polygonOf,
  textBox,
  byZ,
  hits,
  HIT_TOLERANCE,
  textLines,
  topAt,
  topAtExact,
  topAtScan,
  type BObject,
  type BProps,
  type BRun,
  type MathMeasure,
  type PageState,
} from '@moravine/classroom-kit/board/model';
import { formatMs, harness, printTable, time, timePair, timeTogether } from './measure';

// Deterministic, so that runs compare.
let seed = 7;
const rnd = (): number => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};

// A clearing in the middle of the page that no object reaches, for presses
// that miss among the objects; each object's anchor stays clear of it by
// the largest extent of its kind.
const CLEARING = { x0: 600, y0: 300, x1: 1000, y1: 600 };
const nearClearing = (x: number, y: number) => x + 280 > CLEARING.x0 && x - 40 < CLEARING.x1 && y + 140 > CLEARING.y0 && y - 60 < CLEARING.y1;

function objectAt(i: number): BObject {
  let x: number;
  let y: number;
  do {
    x = rnd() * 1500;
    y = rnd() * 820;
  } while (nearClearing(x, y));
  const w = 20 + rnd() * 80;
  const h = 20 + rnd() * 60;
  const kind = i % 8;
  let type: ObjectType;
  let props: BProps;
  if (kind < 3) {
    // A pen stroke of 40 points wandering from (x, y).
    const points: number[] = [];
    for (let k = 0; k < 40; k++) points.push(x + k * 2 + Math.sin(k / 3) * 5, y + Math.cos(k / 4) * 10);
    type = ObjectType.STROKE;
    props = { points, size: 4, color: 'blue' };
  } else if (kind === 3) {
    type = ObjectType.HIGHLIGHT;
    props = { points: [x, y, x + w, y, x + w, y + 8], color: 'yellow' };
  } else if (kind === 4) {
    type = ObjectType.RECT;
    props = { points: [], box: { x, y, w, h }, size: 4, rotation: i % 3 === 0 ? 1500 : 0 };
  } else if (kind === 5) {
    type = ObjectType.ELLIPSE;
    props = { points: [], box: { x, y, w, h }, size: 2 };
  } else if (kind === 6) {
    type = ObjectType.POLYGON;
    props = { points: polygonOf('star', { x, y, w, h }), size: 4 };
  } else {
    type = ObjectType.TEXT;
    props = { points: [x, y], text: 'Answer:\n3 × 4 = 12', fontSize: 30, rotation: i % 5 === 0 ? -900 : 0 };
  }
  return { id: `o${i}`, type, groupId: '', zKey: '', props };
}

function fullPage(n: number): PageState {
  const p = newPage();
  for (let i = 0; i < n; i++) {
    const o = objectAt(i);
    // Keys of increasing times rise without reading the page (which is quadratic over a page).
    p.objects.set(o.id, { ...o, zKey: nextZKey(null, 1_700_000_000_000 + i) });
  }
  return p;
}

const page = fullPage(5000);
// Off every object: each one is tested (the worst case, as for any miss).
const miss = { x: -100, y: -100 };
const dense = Array.from({ length: 64 }, () => ({ x: rnd() * 1600, y: rnd() * 900 }));
for (const p of [miss, ...dense]) {
  if (topAt(page, p.x, p.y)?.id !== topAtExact(page, p.x, p.y)?.id) throw new Error(`topAt differs from the exact scan at ${p.x}, ${p.y}`);
}

let i = 0;
const cases = [
  ['a point that hits nothing', () => miss] as const,
  ['random points across the page', () => dense[i++ % dense.length]!] as const,
];
const pairs = cases.map(([what, at]) =>
  timePair(
    [
      `topAt, 5,000 objects, ${what}: exact scan`,
      () => {
        const p = at();
        return topAtExact(page, p.x, p.y);
      },
    ],
    [
      `topAt, 5,000 objects, ${what}: kept boxes`,
      () => {
        const p = at();
        return topAt(page, p.x, p.y);
      },
    ],
  ),
);
// The first hit test of a page makes its boxes.
const first = time('first topAt of a 5,000-object page (makes the boxes)', () => topAt({ ...page, boxes: undefined }, miss.x, miss.y));
// A drag seen by the others: an op before each hit test, which the boxes follow.
const there = xfTranslate(1, 0);
const back = xfTranslate(-1, 0);
let moves = 0;
const afterOp = time('an op moving one object, then topAt at a miss', () => {
  applyToPage(page, ops.transformObjects('p', ['o123'], moves++ % 2 ? back : there), 'u');
  return topAt(page, miss.x, miss.y);
});
// The same with the first hit test of a 100,000-object page: one op is one object's cells.
const bigPage = fullPage(100_000);
topAt(bigPage, miss.x, miss.y);
const afterOpBig = time('an op moving one object, then topAt at a miss, 100,000 objects', () => {
  applyToPage(bigPage, ops.transformObjects('p', ['o123'], moves++ % 2 ? back : there), 'u');
  return topAt(bigPage, miss.x, miss.y);
});
const firstBig = time('first topAt of a 100,000-object page (makes the boxes)', () => topAt({ ...bigPage, boxes: undefined }, miss.x, miss.y), { samples: 10 });

console.log(harness());
printTable('hit test', [...pairs.flatMap((p) => [p.a, p.b]), first, afterOp, firstBig, afterOpBig]);
pairs.forEach((p, k) => console.log(`ratio, ${cases[k]![0]}: kept boxes ${p.ratio.toFixed(0)}× faster than the exact scan (medians, samples taken in turn)`));

interface Item {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
  slot: number;
}

/** The page's kept boxes in an R-tree, bulk-loaded. */
function treeOf(p: PageState): RBush<Item> {
  const k = keptBoxes(p);
  const items: Item[] = [];
  for (let i = 0; i < k.n; i++) {
    if (!k.of[i]) continue;
    const j = i * 4;
    items.push({ minX: k.box[j]!, minY: k.box[j + 1]!, maxX: k.box[j + 2]!, maxY: k.box[j + 3]!, slot: i });
  }
  return new RBush<Item>().load(items);
}

/** topAt with the R-tree for the slots near the point, then the same tests as topAt. */
function treeTopAt(tree: RBush<Item>, p: PageState, x: number, y: number, t = HIT_TOLERANCE): BObject | null {
  const { box, grows, of } = keptBoxes(p);
  const grow = t > 0 ? t : 0;
  let top: BObject | null = null;
  for (const it of tree.search({ minX: x - grow, minY: y - grow, maxX: x + grow, maxY: y + grow })) {
    const i = it.slot;
    const j = i * 4;
    const d = grows[i]! * grow;
    if (x < box[j]! - d || x > box[j + 2]! + d || y < box[j + 1]! - d || y > box[j + 3]! + d) continue;
    const o = of[i]!;
    if (top && byZ(o, top) <= 0) continue;
    if (hits(o, x, y, t)) top = o;
  }
  return top;
}

const COUNTS = [1_000, 5_000, 20_000, 100_000];
// Within the clearing, away from its edges.
const clearingPoint = () => ({ x: CLEARING.x0 + 50 + rnd() * (CLEARING.x1 - CLEARING.x0 - 100), y: CLEARING.y0 + 50 + rnd() * (CLEARING.y1 - CLEARING.y0 - 100) });
const ROUNDS = 5;
const span = (v: number[]): string => `${Math.min(...v).toFixed(2)}–${Math.max(...v).toFixed(2)}`;
const spanMs = (v: number[]): string => `${formatMs(Math.min(...v))}–${formatMs(Math.max(...v))}`;

// "R-tree and tests": rbush's search, then the same exact tests as topAt over
// what it gives; "R-tree search": the search alone, which does not answer
// the question. Medians per round, min–max over the rounds.
console.log('\ntopAt against an R-tree and the plain scan of kept boxes (min–max over rounds of the medians; ratio < 1: ours faster)');
console.log('press: random points across the page; clear: misses in a clearing among the objects; off: a miss off the page');
console.log('objects  case   ours              R-tree + tests    R-tree search     plain scan        ours/R-tree  ours/search  ours/scan');
for (const n of COUNTS) {
  seed = 11;
  const p = fullPage(n);
  topAt(p, miss.x, miss.y);
  const tree = treeOf(p);
  const points = Array.from({ length: 256 }, () => ({ x: rnd() * 1600, y: rnd() * 900 }));
  const clear = Array.from({ length: 256 }, clearingPoint);
  for (const q of [miss, ...points, ...clear]) {
    const want = topAtScan(p, q.x, q.y)?.id;
    if (topAt(p, q.x, q.y)?.id !== want || treeTopAt(tree, p, q.x, q.y)?.id !== want) throw new Error(`answers differ at ${q.x}, ${q.y} (${n} objects)`);
  }
  if (clear.some((q) => topAtScan(p, q.x, q.y))) throw new Error(`an object reaches the clearing (${n} objects)`);
  for (const [what, at] of [
    ['press', (c: number) => points[c % points.length]!],
    ['clear', (c: number) => clear[c % clear.length]!],
    ['off', () => miss],
  ] as const) {
    const rows: number[][] = [[], [], [], []];
    for (let r = 0; r < ROUNDS; r++) {
      // Each way its own walk through the points.
      const walk = (f: (x: number, y: number) => unknown) => {
        let c = 0;
        return () => {
          const q = at(c++);
          return f(q.x, q.y);
        };
      };
      const t = HIT_TOLERANCE;
      const timings = timeTogether(
        [
          ['ours', walk((x, y) => topAt(p, x, y))],
          ['R-tree and tests', walk((x, y) => treeTopAt(tree, p, x, y))],
          ['R-tree search', walk((x, y) => tree.search({ minX: x - t, minY: y - t, maxX: x + t, maxY: y + t }))],
          ['plain scan', walk((x, y) => topAtScan(p, x, y))],
        ],
        { warmupMs: 150, samples: 15 },
      );
      timings.forEach((x, i) => rows[i]!.push(x.median));
    }
    const [ours, rt, search, scan] = rows as [number[], number[], number[], number[]];
    const ratio = (a: number[], b: number[]) => span(a.map((v, i) => v / b[i]!));
    console.log(
      `${n.toLocaleString('en').padStart(7)}  ${what.padEnd(5)}  ${spanMs(ours).padEnd(16)}  ${spanMs(rt).padEnd(16)}  ${spanMs(search).padEnd(16)}  ${spanMs(scan).padEnd(16)}  ${ratio(ours, rt).padEnd(11)}  ${ratio(ours, search).padEnd(11)}  ${ratio(ours, scan)}`,
    );
  }
}

// Lines of about 50 characters, as a student writes them.
const line = 'The quick brown fox jumps over the lazy dog twice\n';
const plain: BProps = { points: [100, 100], text: line.repeat(40), fontSize: 30 };
// Forty runs, every fifth a formula.
const runs: BRun[] = [];
for (let k = 0; k < 40; k++) {
  const style = { color: k % 2 ? 'red' : 'black', fontSize: k % 3 ? 30 : 40, bold: k % 4 === 0, italic: false };
  runs.push(k % 5 === 4 ? { text: 'x^2 + y^2 = r^2'.padEnd(50, ' '), ...style, math: '\\frac{x^2}{2}' } : { text: line, ...style });
}
const styled: BProps = { points: [100, 100], text: runs.map((r) => r.text).join(''), fontSize: 30, runs };
const measure: MathMeasure = (_latex, fs) => ({ w: 4 * fs, ascent: 1.2 * fs, descent: 0.6 * fs });

printTable('text layout, 2,000 characters', [
  time('textLines, single style', () => textLines(plain)),
  time('textLines, 40 runs with 8 measured formulas', () => textLines(styled, measure)),
  // New props each time: a box is laid out once per props value.
  time('textBox of the 40 runs, first time', () => textBox({ ...styled }, measure)),
  time('textBox of the 40 runs, again', () => textBox(styled, measure)),
]);
