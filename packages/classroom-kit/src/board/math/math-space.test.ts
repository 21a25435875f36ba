import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { newPage, type BObject } from '../model/types';
import { canvasInkScan, MathSpace, type InkScan } from './math-space';
import { INK_GRID_H, INK_GRID_W } from './place';

const stroke = (id: string, x: number, y: number, w = 20, h = 20): BObject => ({
  id,
  type: ObjectType.STROKE,
  groupId: '',
  zKey: id,
  props: { points: [x, y, x + w, y + h], color: 'black', size: 2 },
});

/** A grid with one black cell at (col, row). */
const oneDot = (col: number, row: number): ArrayLike<number> => {
  const d = new Uint8ClampedArray(INK_GRID_W * INK_GRID_H * 4).fill(255);
  d.set([0, 0, 0, 255], (row * INK_GRID_W + col) * 4);
  return d;
};

function space(objects: BObject[], scan: InkScan | null, bg: string | null = 'bg:p1') {
  const page = newPage();
  for (const o of objects) page.objects.set(o.id, o);
  let scans = 0;
  const s = new MathSpace({
    page: () => page,
    viewRect: () => ({ x: 0, y: 0, w: 1600, h: 900 }),
    bgImage: () => (bg ? { key: bg, image: {} } : null),
    scan: (img, w, h) => (scans++, scan ? scan(img, w, h) : null),
  });
  return { s, scans: () => scans };
}

describe('what is taken on a page', () => {
  it('small objects, locked ones too, but not one covering more than half the view', () => {
    const { s } = space([stroke('a', 100, 100), stroke('lock', 300, 300), stroke('big', 0, 0, 1500, 800)], null, null);
    expect(s.takenRects('p1').length).toBe(2);
    expect(s.takenRects('p1', 'a').length).toBe(1);
  });

  it('the ink of the background image, scanned once per image', () => {
    const { s, scans } = space([], () => oneDot(10, 2));
    expect(s.bgInk('p1')).toEqual([{ x: 50, y: 0, w: 5, h: 20 }]);
    expect(s.takenRects('p1')).toEqual([{ x: 50, y: 0, w: 5, h: 20 }]);
    expect(scans()).toBe(1);
  });

  it('a picture that cannot be read (no CORS) avoids nothing and is not read again', () => {
    const { s, scans } = space([], () => null);
    expect([s.bgInk('p1'), s.bgInk('p1')]).toEqual([[], []]);
    expect(scans()).toBe(1);
  });
});

describe('moving a formula out of the way', () => {
  it('a place that deeply covers ink moves; one beside it stays', () => {
    const { s } = space([], () => oneDot(10, 2));
    expect(s.reseat('p1', 'f', { x: 40, y: 0 }, { w: 40, h: 30 })).not.toBeNull();
    expect(s.reseat('p1', 'f', { x: 400, y: 400 }, { w: 40, h: 30 })).toBeNull();
  });

  it('a band above the view or over an object is taken; the formula itself does not count', () => {
    const { s } = space([stroke('a', 100, 100)], null, null);
    expect(s.areaTaken('p1', { x: 500, y: -5, w: 50, h: 20 }, null)).toBe(true);
    expect(s.areaTaken('p1', { x: 90, y: 90, w: 50, h: 20 }, null)).toBe(true);
    expect(s.areaTaken('p1', { x: 90, y: 90, w: 50, h: 20 }, 'a')).toBe(false);
    expect(s.areaTaken('p1', { x: 500, y: 500, w: 50, h: 20 }, null)).toBe(false);
  });

  it('the page pull-back moves both axes, and nothing under half a unit', () => {
    const { s } = space([], null, null);
    expect(s.keepInPage({ x: 1500, y: 850 }, 200, 100)).toEqual({ x: 1380, y: 780 });
    expect(s.keepInPage({ x: 100, y: 100 }, 200, 100)).toBeNull();
  });
});

describe('reading a background picture on a canvas', () => {
  function withCanvas(getImageData: () => { data: Uint8ClampedArray }) {
    const drawn: number[][] = [];
    const ctx = { drawImage: (_i: unknown, ...a: number[]) => drawn.push(a), getImageData };
    const doc = { createElement: () => ({ width: 0, height: 0, getContext: () => ctx }) };
    const had = 'document' in globalThis;
    const old = (globalThis as { document?: unknown }).document;
    Object.defineProperty(globalThis, 'document', { value: doc, configurable: true, writable: true });
    return {
      drawn,
      restore: () => (had ? Object.defineProperty(globalThis, 'document', { value: old, configurable: true, writable: true }) : delete (globalThis as { document?: unknown }).document),
    };
  }

  it('draws the picture fitted into the page, centred, and reads it back', () => {
    const c = withCanvas(() => ({ data: new Uint8ClampedArray(4) }));
    try {
      expect(canvasInkScan({ naturalWidth: 100, naturalHeight: 100 }, 320, 180)).toHaveLength(4);
      expect(c.drawn).toEqual([[70, 0, 180, 180]]);
    } finally {
      c.restore();
    }
  });

  it('a picture from another origin without CORS cannot be read: nothing', () => {
    const c = withCanvas(() => {
      throw new DOMException('The canvas has been tainted by cross-origin data.', 'SecurityError');
    });
    try {
      expect(canvasInkScan({ naturalWidth: 640, naturalHeight: 360 }, 320, 180)).toBeNull();
    } finally {
      c.restore();
    }
  });

  it('an image not decoded yet gives nothing and draws nothing', () => {
    const c = withCanvas(() => ({ data: new Uint8ClampedArray(4) }));
    try {
      expect(canvasInkScan({ naturalWidth: 0, naturalHeight: 0 }, 320, 180)).toBeNull();
      expect(c.drawn).toEqual([]);
    } finally {
      c.restore();
    }
  });
});
