// Hot paths of pointer handling and text: the hit test of a full page (every
// pointer move of the select tool and the eraser) and the layout of the
// largest text box. Run with `npx vitest bench --run`.

import { bench, describe } from 'vitest';
import { ObjectType } from '../generated/moravine/collab/v1/op_pb';
import {
  newPage,
  nextZKey,
  polygonOf,
  textBox,
  textLines,
  topAt,
  type BObject,
  type BProps,
  type BRun,
  type MathMeasure,
  type PageState,
} from './model';

// Deterministic, so that runs compare.
let seed = 7;
const rnd = (): number => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};

function objectAt(i: number): BObject {
  const x = rnd() * 1500;
  const y = rnd() * 820;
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
    p.objects.set(o.id, { ...o, zKey: nextZKey(p, 1_700_000_000_000 + i) });
  }
  return p;
}

describe('topAt, 5,000-object page', () => {
  const page = fullPage(5000);
  // Off every object: each one is tested (the worst case, as for any miss).
  const empty = { x: -100, y: -100 };
  const dense = Array.from({ length: 64 }, () => ({ x: rnd() * 1600, y: rnd() * 900 }));
  let i = 0;

  bench('a point that hits nothing', () => {
    topAt(page, empty.x, empty.y);
  });
  bench('random points across the page', () => {
    const p = dense[i++ % dense.length]!;
    topAt(page, p.x, p.y);
  });
});

describe('textLines, 2,000 characters', () => {
  // Lines of about 50 characters, as a student writes them.
  const line = 'The quick brown fox jumps over the lazy dog twice\n';
  const plainText = line.repeat(40);
  const plain: BProps = { points: [100, 100], text: plainText, fontSize: 30 };

  // Forty runs, every fifth a formula.
  const runs: BRun[] = [];
  for (let k = 0; k < 40; k++) {
    const style = { color: k % 2 ? 'red' : 'black', fontSize: k % 3 ? 30 : 40, bold: k % 4 === 0, italic: false };
    runs.push(k % 5 === 4 ? { text: 'x^2 + y^2 = r^2'.padEnd(50, ' '), ...style, math: '\\frac{x^2}{2}' } : { text: line, ...style });
  }
  const styled: BProps = { points: [100, 100], text: runs.map((r) => r.text).join(''), fontSize: 30, runs };
  const measure: MathMeasure = (_latex, fs) => ({ w: 4 * fs, ascent: 1.2 * fs, descent: 0.6 * fs });

  bench('single style', () => {
    textLines(plain);
  });
  bench('40 runs with 8 measured formulas', () => {
    textLines(styled, measure);
  });
  // New props each time: a box is laid out once per props value.
  bench('text box of the 40 runs, first time', () => {
    textBox({ ...styled }, measure);
  });
  bench('text box of the 40 runs, again', () => {
    textBox(styled, measure);
  });
});
