// topAt looks closely only at objects whose kept box holds the point. A box
// that misses part of its object, or one left stale by an op, a restore, a
// write to the page's objects past applyToPage, objects replaced wholesale
// or a newly registered formula measure, makes topAt answer differently
// from the exact scan of every object: these tests compare the two.

import { afterEach, describe, expect, it } from 'vitest';
import { ClearScope, ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { keysAbove, keysBelow } from '../select';
import { xfFromMatrix, xfTranslate } from '../transform';
import {
  applyToPage,
  newPage,
  ops,
  pageObjects,
  polygonOf,
  setMathMeasure,
  topAt,
  topAtExact,
  type BObject,
  type BProps,
  type PageState,
  writesOf,
} from '../model';
import { rng } from './board-fixtures';
import { keptBoxes } from './boxes';
import { bounds, frameCorners, rotatedFrame } from './geometry';
import { hits, keptHits } from './hit';

afterEach(() => setMathMeasure(null));

const TYPES = [
  ObjectType.STROKE,
  ObjectType.HIGHLIGHT,
  ObjectType.LINE,
  ObjectType.ARROW,
  ObjectType.POLYGON,
  ObjectType.RECT,
  ObjectType.ELLIPSE,
  ObjectType.IMAGE,
  ObjectType.TEXT,
  ObjectType.UNSPECIFIED,
];

function propsOf(type: ObjectType, r: () => number): BProps {
  const x = r() * 600;
  const y = r() * 400;
  const w = 5 + r() * 120;
  const h = 5 + r() * 80;
  const size = [undefined, 1, 4, 12, 30][Math.floor(r() * 5)];
  const turned = r() < 0.5 ? Math.round((r() - 0.5) * 36000) : undefined;
  switch (type) {
    case ObjectType.STROKE:
    case ObjectType.HIGHLIGHT: {
      const n = 1 + Math.floor(r() * 12);
      const points: number[] = [];
      for (let k = 0; k < n; k++) points.push(x + r() * w, y + r() * h);
      return { points, size, color: 'blue' };
    }
    case ObjectType.LINE:
    case ObjectType.ARROW:
      return { points: [x, y, x + w * (r() - 0.5) * 2, y + h * (r() - 0.5) * 2], size };
    case ObjectType.POLYGON:
      return { points: polygonOf(r() < 0.5 ? 'star' : 'triangle', { x, y, w, h }), size };
    case ObjectType.RECT:
    case ObjectType.ELLIPSE:
    case ObjectType.IMAGE:
      return { points: [], box: { x, y, w, h }, size, rotation: turned, assetId: type === ObjectType.IMAGE ? 'a' : undefined };
    case ObjectType.TEXT: {
      const style = { color: 'black', fontSize: 20 + Math.floor(r() * 30), bold: false, italic: false };
      if (r() < 0.5) return { points: [x, y], text: 'ab\ncdef', fontSize: style.fontSize, rotation: turned };
      // A formula run: its size depends on the measure registered.
      const runs = [
        { ...style, text: 'x = ' },
        { ...style, text: 'f', math: '\\frac{1}{2}' },
      ];
      return { points: [x, y], text: 'x = f', fontSize: style.fontSize, runs, rotation: turned };
    }
    default:
      return { points: [x, y, x + w, y + h], box: { x, y, w, h } };
  }
}

function objectOf(id: string, r: () => number, zKey: string): BObject {
  const type = TYPES[Math.floor(r() * TYPES.length)]!;
  return { id, type, groupId: '', zKey, props: propsOf(type, r) };
}

// Points on and around the objects, where boxes and exact tests disagree
// first, and a few anywhere.
function probes(page: PageState, r: () => number, n: number): [number, number][] {
  const objs = [...page.objects.values()];
  const out: [number, number][] = [];
  for (let i = 0; i < n; i++) {
    const o = objs[Math.floor(r() * objs.length)];
    if (!o || r() < 0.2) {
      out.push([r() * 800 - 50, r() * 600 - 50]);
      continue;
    }
    const p = o.props;
    const [bx, by] = p.box ? [p.box.x + (r() < 0.5 ? 0 : p.box.w), p.box.y + (r() < 0.5 ? 0 : p.box.h)] : [p.points[0] ?? 0, p.points[1] ?? 0];
    out.push([bx + (r() - 0.5) * 60, by + (r() - 0.5) * 60]);
  }
  return out;
}

const TOLERANCES = [undefined, 0, 2, 15, -4, Infinity, NaN];

function expectSameAnswers(page: PageState, r: () => number, step: string): void {
  for (const [x, y] of probes(page, r, 40)) {
    for (const t of TOLERANCES) {
      const want = topAtExact(page, x, y, t)?.id ?? null;
      const got = topAt(page, x, y, t)?.id ?? null;
      if (got !== want) expect({ step, x, y, t, got }).toEqual({ step, x, y, t, got: want });
    }
  }
}

describe('topAt with kept boxes', () => {
  // A page's objects count their writes; a Map from elsewhere is compared object by object.
  const counted = () => newPage();
  const plain = (): PageState => ({ ...newPage(), objects: new Map() });

  it.each([
    [1, 'counted', counted],
    [2, 'counted', counted],
    [3, 'counted', counted],
    [1, 'plain', plain],
    [4, 'plain', plain],
  ])('answers as the exact scan while ops change the page (seed %i, %s objects)', (seed, _kind, make) => {
    const r = rng(seed);
    const page = make();
    let next = 0;
    const gone: BObject[] = [];
    const add = () => {
      const [key] = keysAbove(page, 1, 1_700_000_000_000 + next);
      applyToPage(page, ops.addObject('p', objectOf(`o${next++}`, r, key!)), 'u', next);
    };
    for (let i = 0; i < 30; i++) add();
    expectSameAnswers(page, r, 'start');

    for (let step = 0; step < 120; step++) {
      const ids = [...page.objects.keys()];
      const pick = () => ids[Math.floor(r() * ids.length)] ?? 'none';
      const o = page.objects.get(pick());
      const roll = r();
      let what: string;
      if (roll < 0.15 || !o) {
        what = 'add';
        add();
      } else if (roll < 0.3) {
        what = 'props';
        applyToPage(page, ops.setProps('p', o.id, propsOf(o.type, r)), 'u');
      } else if (roll < 0.42) {
        what = 'move';
        const chosen = ids.filter(() => r() < 0.3);
        applyToPage(page, ops.transformObjects('p', chosen, xfTranslate((r() - 0.5) * 200, (r() - 0.5) * 200)), 'u');
      } else if (roll < 0.52) {
        what = 'turn and scale';
        const a = (r() - 0.5) * Math.PI;
        const s = 0.5 + r() * 1.5;
        const [cx, cy] = [300, 200];
        const m = [s * Math.cos(a), s * Math.sin(a), -s * Math.sin(a), s * Math.cos(a), 0, 0] as const;
        const xf = xfFromMatrix([m[0], m[1], m[2], m[3], cx - (m[0] * cx + m[2] * cy), cy - (m[1] * cx + m[3] * cy)], a, s);
        if (xf) applyToPage(page, ops.transformObjects('p', [o.id, pick()], xf), 'u');
      } else if (roll < 0.6) {
        what = 'reorder';
        const [key] = r() < 0.5 ? keysAbove(page, 1) : keysBelow(page, 1);
        applyToPage(page, ops.reorder('p', o.id, key!), 'u');
      } else if (roll < 0.7) {
        what = 'delete';
        gone.push(o);
        applyToPage(page, ops.delete('p', o.id), 'u');
      } else if (roll < 0.76) {
        what = 'scoped clear';
        const chosen = ids.filter(() => r() < 0.2);
        gone.push(...chosen.map((id) => page.objects.get(id)!));
        applyToPage(page, ops.clearScoped('p', ClearScope.STUDENTS, [], chosen), 'u');
      } else if (roll < 0.78) {
        what = 'clear';
        gone.push(...page.objects.values());
        applyToPage(page, ops.clearPage('p'), 'u');
      } else if (roll < 0.86 && gone.length > 0) {
        // Saved copies put back as a restore does, past applyToPage.
        what = 'restore';
        for (const g of gone.splice(0, 3)) page.objects.set(g.id, g);
      } else if (roll < 0.9) {
        // A changed object put in place past applyToPage, under the same id.
        what = 'replace';
        page.objects.set(o.id, { ...o, props: propsOf(o.type, r) });
      } else if (roll < 0.93) {
        what = 'remove';
        page.objects.delete(o.id);
      } else {
        // Formulas measured once the math runtime loads: text boxes change size.
        what = 'measure';
        const k = 2 + r() * 10;
        setMathMeasure(r() < 0.2 ? null : (_latex, fs) => ({ w: k * fs, ascent: k * fs * 0.6, descent: k * fs * 0.3 }));
      }
      expectSameAnswers(page, r, `${step} ${what}`);
    }
  });

  it.each<[string, BProps, ObjectType, number, number, number | undefined, boolean]>([
    // The box of a stroke widens with the tolerance: r = 2 + 20.
    ['a stroke at a wide tolerance', { points: [0, 0, 100, 0], size: 4 }, ObjectType.STROKE, 50, 21.9, 20, true],
    ['a polygon hit inside at a tolerance below 0', { points: [0, 0, 100, 0, 50, 80] }, ObjectType.POLYGON, 50, 30, -10, true],
    // Turned boxes reach beyond their unturned box.
    ['a turned rectangle at its corner', { points: [], box: { x: 0, y: 0, w: 100, h: 10 }, rotation: 4500 }, ObjectType.RECT, 85, 40, undefined, true],
    // Just outside the box of its turned frame by rounding, yet hit by the exact test.
    ['a quarter-turned rectangle at the edge of its box', { points: [], box: { x: 1.7, y: 179.3, w: 81.8, h: 71.4 }, size: 4, rotation: -9000 }, ObjectType.RECT, 2.8999999999999955, 215, undefined, true],
    ['a text box grown by its second line', { points: [0, 0], text: 'a\nb\nc', fontSize: 30 }, ObjectType.TEXT, 5, 110, undefined, true],
    ['no hit beyond a stroke', { points: [0, 0, 100, 0], size: 4 }, ObjectType.STROKE, 50, 9, undefined, false],
  ])('%s', (_name, props, type, x, y, t, want) => {
    const page = newPage();
    const o: BObject = { id: 'o', type, groupId: '', zKey: 'k', props };
    page.objects.set(o.id, o);
    expect(topAtExact(page, x, y, t) !== null).toBe(want);
    expect(topAt(page, x, y, t) !== null).toBe(want);
  });

  it('an object with a coordinate that is not a number is tested exactly', () => {
    const page = newPage();
    // The NaN vertex opens the polygon: the even-odd rule then counts points left of it as inside.
    const o: BObject = { id: 'o', type: ObjectType.POLYGON, groupId: '', zKey: 'k', props: { points: [0, 0, 100, 0, NaN, 50, 100, 100, 0, 100] } };
    page.objects.set(o.id, o);
    for (const [x, y] of [[-500, 20], [-500, 70], [50, 50], [300, 50]] as const) {
      expect(topAt(page, x, y)?.id ?? null).toBe(topAtExact(page, x, y)?.id ?? null);
    }
  });
});

describe('topAt once its boxes are made', () => {
  // A row of squares 60 apart, the later ones higher.
  const square = (id: string, x: number): BObject => ({ id, type: ObjectType.RECT, groupId: '', zKey: id, props: { points: [], box: { x, y: 0, w: 50, h: 50 } } });
  const add = (page: PageState, o: BObject) => applyToPage(page, ops.addObject('p', o), 'u');

  function rowPage(n: number): PageState {
    const page = newPage();
    for (let i = 0; i < n; i++) add(page, square(`s${String(i).padStart(3, '0')}`, i * 60));
    // Makes the boxes.
    topAt(page, 25, 25);
    return page;
  }

  function expectSameAlongRow(page: PageState, to: number, y = 25): void {
    for (let x = -20; x <= to; x += 5) {
      const want = topAtExact(page, x, y)?.id ?? null;
      const got = topAt(page, x, y)?.id ?? null;
      if (got !== want) expect({ x, y, got }).toEqual({ x, y, got: want });
    }
  }

  it.each<[string, (page: PageState) => void]>([
    ['its objects replaced by a plain Map', (p) => {
      p.objects = new Map([['s001', square('s001', 300)]]);
    }],
    ['its objects replaced by other counted objects of as many writes', (p) => {
      const other = pageObjects();
      for (let i = 0; other.size < p.objects.size; i++) other.set(`t${i}`, square(`t${i}`, 30 + i * 60));
      expect(writesOf(other)).toBe(writesOf(p.objects));
      p.objects = other;
    }],
    ['an object replaced in place', (p) => p.objects.set('s000', square('s000', 330))],
    ['an object taken off', (p) => p.objects.delete('s001')],
    ['an object put back under its id', (p) => {
      p.objects.delete('s000');
      p.objects.set('s000', square('s000', 20));
    }],
    // The op must not pass the earlier write off as one the boxes followed.
    ['an object replaced in place, then an op', (p) => {
      p.objects.set('s000', square('s000', 330));
      add(p, square('s900', 500));
    }],
    ['an object taken off, then an op', (p) => {
      p.objects.delete('s001');
      applyToPage(p, ops.transformObjects('p', ['s002'], xfTranslate(10, 0)), 'u');
    }],
    ['the objects cleared, then an op', (p) => {
      p.objects.clear();
      add(p, square('s900', 90));
    }],
    ['its objects replaced by a plain Map, then ops', (p) => {
      p.objects = new Map([['s001', square('s001', 300)]]);
      add(p, square('s900', 90));
      applyToPage(p, ops.delete('p', 's001'), 'u');
    }],
  ])('answers as the exact scan after %s', (_name, change) => {
    const page = rowPage(5);
    change(page);
    expectSameAlongRow(page, 560);
  });

  it('a copy with objects of its own leaves the boxes of the page it came from alone', () => {
    const page = rowPage(5);
    const copy: PageState = { ...page, objects: pageObjects(page.objects) };
    // As many writes on each side: only the objects' identity tells them apart.
    expect(writesOf(copy.objects)).toBe(writesOf(page.objects));
    applyToPage(copy, ops.transformObjects('p', ['s000'], xfTranslate(0, 100)), 'u');
    applyToPage(page, ops.transformObjects('p', ['s003'], xfTranslate(0, 100)), 'u');
    expectSameAlongRow(page, 320);
    expectSameAlongRow(copy, 320);
    applyToPage(page, ops.delete('p', 's002'), 'u');
    expectSameAlongRow(copy, 320);
    expectSameAlongRow(page, 320);
  });

  it('keeps its answers while objects are taken off and put on by ops', () => {
    const page = rowPage(60);
    const del = (id: string) => applyToPage(page, ops.delete('p', id), 'u');
    // A few taken off leave holes in the boxes, which even a point that is not a number skips.
    for (const i of [3, 10, 11, 40]) del(`s${String(i).padStart(3, '0')}`);
    expectSameAlongRow(page, 3600);
    expect(topAt(page, NaN, 25)).toBe(topAtExact(page, NaN, 25));
    // Most taken off: the boxes left are moved together.
    for (let i = 0; i < 60; i += 1) if (i % 5 !== 0) del(`s${String(i).padStart(3, '0')}`);
    expectSameAlongRow(page, 3600);
    // Those moved boxes must still follow their objects, and new ones go after them.
    applyToPage(page, ops.transformObjects('p', ['s005', 's050'], xfTranslate(30, 0)), 'u');
    applyToPage(page, ops.reorder('p', 's000', 's999'), 'u');
    for (const i of [3, 10, 70]) add(page, square(`s${String(i).padStart(3, '0')}`, i * 60 + 20));
    applyToPage(page, ops.setProps('p', 's010', { points: [], box: { x: 1000, y: 0, w: 50, h: 50 } }), 'u');
    expectSameAlongRow(page, 4300);
  });
});

// A boxed shape is tested from numbers kept with its box rather than laid
// out at every press: on its very edges, a hair inside and outside them,
// they must answer as `hits` does.
describe('the kept test of a boxed shape', () => {
  const edges = (o: BObject): [number, number][] => {
    const b = bounds(o);
    const f = rotatedFrame(o);
    // The margin `hits` gives a turned frame.
    const m = o.type === ObjectType.TEXT ? 2 : (o.props.size || 4) / 2 + 2;
    const corners: [number, number][] = f
      ? frameCorners({ ...f, w: f.w + 2 * m, h: f.h + 2 * m })
      : [
          [b.x, b.y],
          [b.x + b.w, b.y],
          [b.x + b.w, b.y + b.h],
          [b.x, b.y + b.h],
        ];
    const out: [number, number][] = [];
    for (const [x, y] of corners) {
      for (const e of [-1e-9, 0, 1e-9]) out.push([x + e * Math.max(1, Math.abs(x)), y + e * Math.max(1, Math.abs(y))], [x + e, y], [x, y - e]);
    }
    // Mid-edges, where only one coordinate decides.
    for (let i = 0; i < 4; i++) {
      const [ax, ay] = corners[i]!;
      const [bx, by] = corners[(i + 1) % 4]!;
      out.push([(ax + bx) / 2, (ay + by) / 2]);
    }
    return out;
  };
  it.each<[string, ObjectType, BProps]>([
    ['a rectangle', ObjectType.RECT, { points: [], box: { x: 10.1, y: 20.3, w: 33.7, h: 0.1 }, size: 3 }],
    ['a rectangle drawn leftwards', ObjectType.RECT, { points: [], box: { x: 50, y: 20, w: -30.3, h: -7 } }],
    ['a turned rectangle', ObjectType.RECT, { points: [], box: { x: 10, y: 20, w: 33.3, h: 14.1 }, size: 5, rotation: 3333 }],
    ['an ellipse turned a half', ObjectType.ELLIPSE, { points: [], box: { x: 0.3, y: 0.7, w: 9, h: 90 }, rotation: 18000 }],
    ['an image', ObjectType.IMAGE, { points: [], box: { x: -5, y: -5, w: 1e-3, h: 64 }, assetId: 'a' }],
    ['a text', ObjectType.TEXT, { points: [100.25, 40.5], text: 'ab\ncdef', fontSize: 27 }],
    ['a turned text', ObjectType.TEXT, { points: [100.25, 40.5], text: 'ab\ncdef', fontSize: 27, rotation: -4500 }],
    ['a rectangle with a coordinate that is not a number', ObjectType.RECT, { points: [], box: { x: NaN, y: 0, w: 10, h: 10 } }],
  ])('%s', (_name, type, props) => {
    const o: BObject = { id: 'o', type, groupId: '', zKey: 'k', props };
    const page = newPage();
    applyToPage(page, ops.addObject('p', o), 'u');
    // As the page holds it, after the op.
    const held = page.objects.get('o')!;
    const k = keptBoxes(page);
    const slot = k.slotOf.get('o')!;
    const differ = edges(held)
      .flatMap(([x, y]) => [0, 6, Infinity].map((t) => ({ x, y, t, got: keptHits(k, slot, x, y, t), want: hits(held, x, y, t) })))
      .filter((d) => d.got !== d.want);
    expect(differ).toEqual([]);
  });
});
