// Random pages and random edits for the tests that hold the answers read
// from the kept boxes' grid to those of reading every box: objects of every
// type, turned or not, tiny, huge, off the page and on the grid's cell
// edges, with the edits that reach the page through ops and past them.

import { ClearScope, ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { keysAbove, keysBelow } from '../select';
import { xfFromMatrix, xfTranslate } from '../transform';
import { applyToPage } from './apply';
import { polygonOf } from './geometry';
import { ops } from './ops';
import { pageObjects, type BObject, type BProps, type PageState } from './types';

/** Deterministic, so that a failure repeats. */
export function rng(seed: number): () => number {
  let s = seed;
  return () => {
    s = (s * 1103515245 + 12345) % 2147483648;
    return s / 2147483648;
  };
}

const TYPES = [
  ObjectType.STROKE,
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

// Where an object lies: mostly on the page, some on cell edges (multiples
// of 16 from the grid's origin), some far off it, a few huge.
function placeOf(r: () => number): { x: number; y: number; w: number; h: number } {
  const roll = r();
  if (roll < 0.15) return { x: Math.round(r() * 100) * 16, y: Math.round(r() * 56) * 16, w: 16 * (1 + Math.floor(r() * 8)), h: 16 * (1 + Math.floor(r() * 4)) };
  if (roll < 0.22) return { x: r() * 1600, y: r() * 900, w: r() * 2, h: r() * 2 };
  if (roll < 0.26) return { x: -3000 + r() * 8000, y: -3000 + r() * 6000, w: 5 + r() * 100, h: 5 + r() * 80 };
  if (roll < 0.28) return { x: -2000 + r() * 1000, y: -1500 + r() * 500, w: 3000 + r() * 4000, h: 2000 + r() * 3000 };
  return { x: r() * 1600 - 50, y: r() * 900 - 50, w: 5 + r() * 150, h: 5 + r() * 100 };
}

export function propsOf(type: ObjectType, r: () => number): BProps {
  const { x, y, w, h } = placeOf(r);
  const size = [undefined, 1, 4, 12, 30][Math.floor(r() * 5)];
  const turned = r() < 0.4 ? Math.round((r() - 0.5) * 36000) : undefined;
  const locked = r() < 0.1 ? true : undefined;
  switch (type) {
    case ObjectType.STROKE:
    case ObjectType.HIGHLIGHT: {
      const n = 1 + Math.floor(r() * 16);
      const points: number[] = [];
      for (let k = 0; k < n; k++) points.push(x + r() * w, y + r() * h);
      return { points, size, color: 'blue', locked };
    }
    case ObjectType.LINE:
    case ObjectType.ARROW:
      return { points: [x, y, x + w * (r() - 0.5) * 2, y + h * (r() - 0.5) * 2], size, locked };
    case ObjectType.POLYGON:
      return { points: polygonOf(r() < 0.5 ? 'star' : 'triangle', { x, y, w, h }), size, locked };
    case ObjectType.RECT:
    case ObjectType.ELLIPSE:
    case ObjectType.IMAGE:
      return { points: [], box: { x, y, w, h }, size, rotation: turned, locked, assetId: type === ObjectType.IMAGE ? 'a' : undefined };
    case ObjectType.TEXT:
      return { points: [x, y], text: r() < 0.5 ? 'ab\ncdef' : 'x', fontSize: 10 + Math.floor(r() * 50), rotation: turned, locked };
    default:
      return { points: [x, y, x + w, y + h], box: { x, y, w, h } };
  }
}

export function objectOf(id: string, r: () => number, zKey: string): BObject {
  const type = TYPES[Math.floor(r() * TYPES.length)]!;
  return { id, type, groupId: '', zKey, props: propsOf(type, r) };
}

/** A page of n random objects added by ops, in z order as they come. */
export function randomPage(r: () => number, n: number, idPrefix = 'o'): { page: PageState; add: () => void } {
  const page: PageState = { objects: pageObjects(), locks: new Map(), lockAt: new Map(), seq: 0 };
  let next = 0;
  const add = () => {
    const [key] = keysAbove(page, 1, 1_700_000_000_000 + next);
    applyToPage(page, ops.addObject('p', objectOf(`${idPrefix}${next++}`, r, key!)), 'u', next);
  };
  for (let i = 0; i < n; i++) add();
  return { page, add };
}

/** Points on and around the objects, where boxes and exact tests part first, and a few anywhere. */
export function probes(page: PageState, r: () => number, n: number): [number, number][] {
  const objs = [...page.objects.values()];
  const out: [number, number][] = [];
  for (let i = 0; i < n; i++) {
    const o = objs[Math.floor(r() * objs.length)];
    if (!o || r() < 0.2) {
      out.push([r() * 1800 - 100, r() * 1100 - 100]);
      continue;
    }
    const p = o.props;
    const [bx, by] = p.box ? [p.box.x + (r() < 0.5 ? 0 : p.box.w), p.box.y + (r() < 0.5 ? 0 : p.box.h)] : [p.points[0] ?? 0, p.points[1] ?? 0];
    out.push(r() < 0.2 ? [Math.round(bx / 16) * 16, Math.round(by / 16) * 16] : [bx + (r() - 0.5) * 40, by + (r() - 0.5) * 40]);
  }
  return out;
}

/**
 * One random edit of the page, through ops mostly and past them sometimes
 * (a restore, an object replaced in place, the objects reloaded); its name.
 * `gone` collects what was taken off, for restores.
 */
export function randomEdit(page: PageState, r: () => number, add: () => void, gone: BObject[]): string {
  const ids = [...page.objects.keys()];
  const pick = () => ids[Math.floor(r() * ids.length)] ?? 'none';
  const o = page.objects.get(pick());
  const roll = r();
  if (roll < 0.16 || !o) {
    add();
    return 'add';
  }
  if (roll < 0.28) {
    applyToPage(page, ops.setProps('p', o.id, propsOf(o.type, r)), 'u');
    return 'props';
  }
  if (roll < 0.38) {
    const chosen = ids.filter(() => r() < 0.1);
    applyToPage(page, ops.transformObjects('p', chosen, xfTranslate((r() - 0.5) * 200, (r() - 0.5) * 200)), 'u');
    return 'move';
  }
  if (roll < 0.46) {
    const a = (r() - 0.5) * Math.PI;
    const s = 0.5 + r() * 1.5;
    const [cx, cy] = [800, 450];
    const m = [s * Math.cos(a), s * Math.sin(a), -s * Math.sin(a), s * Math.cos(a)] as const;
    const xf = xfFromMatrix([m[0], m[1], m[2], m[3], cx - (m[0] * cx + m[2] * cy), cy - (m[1] * cx + m[3] * cy)], a, s);
    if (xf) applyToPage(page, ops.transformObjects('p', [o.id, pick(), pick()], xf), 'u');
    return 'turn and scale';
  }
  if (roll < 0.6) {
    // To the front, to the back, just above another object, or level with it (ids then decide).
    const other = page.objects.get(pick()) ?? o;
    const k = r();
    const key = k < 0.3 ? keysAbove(page, 1)[0]! : k < 0.5 ? keysBelow(page, 1)[0]! : k < 0.8 ? other.zKey + 'm' : other.zKey;
    applyToPage(page, ops.reorder('p', o.id, key), 'u');
    return 'reorder';
  }
  if (roll < 0.72) {
    gone.push(o);
    applyToPage(page, ops.delete('p', o.id), 'u');
    return 'delete';
  }
  if (roll < 0.76) {
    const chosen = ids.filter(() => r() < 0.3);
    gone.push(...chosen.map((id) => page.objects.get(id)!));
    applyToPage(page, ops.clearScoped('p', ClearScope.STUDENTS, [], chosen), 'u');
    return 'scoped clear';
  }
  if (roll < 0.77) {
    gone.push(...page.objects.values());
    applyToPage(page, ops.clearPage('p'), 'u');
    return 'clear';
  }
  if (roll < 0.84 && gone.length > 0) {
    for (const g of gone.splice(0, 5)) page.objects.set(g.id, g);
    return 'restore';
  }
  if (roll < 0.88) {
    page.objects.set(o.id, { ...o, props: propsOf(o.type, r) });
    return 'replace';
  }
  if (roll < 0.9) {
    // Loaded again: the same objects in a new map, in another order.
    const entries = [...page.objects];
    for (let i = entries.length - 1; i > 0; i--) {
      const j = Math.floor(r() * (i + 1));
      [entries[i], entries[j]] = [entries[j]!, entries[i]!];
    }
    page.objects = pageObjects(entries);
    return 'reload';
  }
  // Many taken off at once: the boxes' slots are packed.
  for (const id of ids.filter(() => r() < 0.6)) {
    gone.push(page.objects.get(id)!);
    applyToPage(page, ops.delete('p', id), 'u');
  }
  return 'mass delete';
}
