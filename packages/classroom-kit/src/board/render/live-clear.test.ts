// What the live layer clears: the whole canvas unless this paint and the
// last drew the own stroke at most, then the box of both strokes' ink.

import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import type { BObject } from '../model/types';
import { CHALK_INK_FALLBACK, INK_FALLBACK } from './colors';
import type { DrawContext } from './context';
import { clearBox, strokeBox } from './live-clear';
import { paintLiveLayer, type LiveFrame, type LiveItems } from './live-layer';
import { recordingContext } from './record-ctx';

const W = 800;
const H = 450;
const stroke = (points: number[], size = 4): BObject => ({ id: 's', type: ObjectType.STROKE, groupId: '', zKey: 'a', props: { points, size, color: 'blue' } });
const items = (own: BObject | null, more: Partial<LiveItems> = {}): LiveItems => ({
  others: [],
  own,
  vertexPreview: null,
  highlighted: [],
  authorTags: [],
  cursors: [],
  lasers: [],
  spots: [],
  pointers: [],
  drafts: [],
  drag: null,
  now: 0,
  ...more,
});
const frame = (view = { x: 0, y: 0, zoom: 1 }): LiveFrame => ({ view, dpr: 1, d: 1, width: W, height: H, reducedMotion: false });

/** A layer painted in turn; each paint answers the rectangle it cleared. */
function layer(scale = 0.5) {
  const rec = recordingContext();
  const dc: DrawContext = { ctx: rec.ctx, scale, palette: INK_FALLBACK, chalkPalette: CHALK_INK_FALLBACK, images: () => null, math: null };
  return (it: LiveItems, f = frame(), chromeOnly = false): number[] | null => {
    const from = rec.calls.length;
    paintLiveLayer(dc, it, { primary: '#3D35C4', accent: '#F59E0B' }, f, chromeOnly);
    const clear = rec.calls.slice(from).find((c) => c.op === 'clearRect');
    return clear ? (clear.args as number[]) : null;
  };
}

const whole = [0, 0, W, H];
const a = stroke([100, 100, 140, 120, 180, 100]);
const aLonger = stroke([100, 100, 140, 120, 180, 100, 220, 130]);
const b = stroke([1000, 600, 1040, 640]);

describe('the live layer clears', () => {
  it.each([
    ['the whole canvas on its first paint', [items(a)], whole],
    ['the box of both strokes when the stroke grows', [items(a), items(aLonger)], 'box'],
    ['the box of both strokes when another stroke follows', [items(a), items(b)], 'box'],
    ['the last stroke box when nothing is drawn', [items(a), items(null)], 'box'],
    ['nothing when nothing was drawn and nothing is', [items(null), items(null)], null],
    ['the whole canvas after a paint with a cursor', [items(a, { cursors: [{ x: 5, y: 5, name: 'An' }] }), items(a)], whole],
    ['the whole canvas when a cursor comes', [items(a), items(a, { pointers: [{ x: 5, y: 5 }] })], whole],
    ['the whole canvas when chrome is drawn', [items(a), items(a, { marquee: { x: 0, y: 0, w: 5, h: 5 } })], whole],
    ['the whole canvas for a shape being drawn', [items(a), items({ ...a, type: ObjectType.RECT })], whole],
  ] as const)('%s', (_, paints, want) => {
    const paint = layer();
    let got: number[] | null = null;
    for (const p of paints) got = paint(p);
    if (want === 'box') {
      expect(got).not.toEqual(whole);
      // Every point of both strokes, with its ink, lies inside (scale 0.5: canvas px are half the units).
      const [x, y, w, h] = got!;
      for (const s of paints.map((p) => p.own).filter((o) => o !== null)) {
        const pts = s!.props.points;
        for (let i = 0; i < pts.length; i += 2) {
          const px = pts[i]! * 0.5;
          const py = pts[i + 1]! * 0.5;
          const r = s!.props.size! * 0.5;
          expect(px - r).toBeGreaterThanOrEqual(x!);
          expect(py - r).toBeGreaterThanOrEqual(y!);
          expect(px + r).toBeLessThanOrEqual(x! + w!);
          expect(py + r).toBeLessThanOrEqual(y! + h!);
        }
      }
    } else expect(got).toEqual(want);
  });

  it('the whole canvas when the stroke is drawn by the GPU module', () => {
    const paint = layer();
    paint(items(a));
    expect(paint(items(aLonger), frame(), true)).toEqual(whole);
    expect(paint(items(aLonger))).toEqual(whole);
  });
});

describe('stroke boxes', () => {
  it('follow the view: panned and zoomed, in canvas px', () => {
    const box = strokeBox(stroke([100, 100, 120, 110], 2), { x: 50, y: 80, zoom: 2 }, 0.5)!;
    // (x − view) · scale · zoom, widened by the ink's reach (4 + 1.5 · size units) and 2 px.
    expect(box).toEqual({ x0: Math.floor((100 - 7 - 50) * 1) - 2, y0: Math.floor((100 - 7 - 80) * 1) - 2, x1: Math.ceil((120 + 7 - 50) * 1) + 2, y1: Math.ceil((110 + 7 - 80) * 1) + 2 });
  });

  it('are none for a stroke without points, with a non-finite point or size', () => {
    expect(strokeBox(stroke([]), { x: 0, y: 0, zoom: 1 }, 1)).toBeNull();
    expect(strokeBox(stroke([1, 2, NaN, 4]), { x: 0, y: 0, zoom: 1 }, 1)).toBeNull();
    expect(strokeBox(stroke([1, 2], Infinity), { x: 0, y: 0, zoom: 1 }, 1)).toBeNull();
  });

  it('take a stroke without a size as drawn at size 4', () => {
    const unsized: BObject = { ...stroke([100, 100]), props: { points: [100, 100], color: 'blue' } };
    expect(strokeBox(unsized, { x: 0, y: 0, zoom: 1 }, 1)).toEqual(strokeBox(stroke([100, 100], 4), { x: 0, y: 0, zoom: 1 }, 1));
  });

  it('are cut to the canvas when they are joined', () => {
    expect(clearBox({ x0: -20, y0: 10, x1: 50, y1: 60 }, { x0: 30, y0: -5, x1: 900, y1: 40 }, W, H)).toEqual({ x0: 0, y0: 0, x1: W, y1: 60 });
  });
});
