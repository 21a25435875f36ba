import { describe, expect, it } from 'vitest';
import type { ShapeGuide } from '../engine/shape-guide';
import { recordingContext } from './record-ctx';
import { drawShapeGuide, foldDeg, guidePill, pillAt, VI_GUIDE_WORDS } from './shape-guide';

const guide = (over: Partial<ShapeGuide>): ShapeGuide => ({ hints: [], snapped: null, at: [100, 100], size: null, ...over });
const square = { kind: 'square' as const, box: [0, 0, 104, 104] as [number, number, number, number] };
const circle = { kind: 'circle' as const, box: [0, 0, 50, 50] as [number, number, number, number] };
const axis = { kind: 'axis' as const, x: 0, y: 0, deg: 0 };

describe('the pill', () => {
  it.each([
    { name: 'teacher, even box', g: guide({ hints: [square], size: { kind: 'box', w: 104, h: 104 } }), teacher: true, want: { text: 'Vuông · 104 × 104', strong: true, large: false } },
    { name: 'student, even box: the word only, larger', g: guide({ hints: [square], size: { kind: 'box', w: 104, h: 104 } }), teacher: false, want: { text: 'Vuông', strong: true, large: true } },
    { name: 'student, circle', g: guide({ hints: [circle], size: { kind: 'box', w: 50, h: 50 } }), teacher: false, want: { text: 'Tròn', strong: true, large: true } },
    { name: 'student, uneven box: no pill', g: guide({ size: { kind: 'box', w: 100, h: 110 } }), teacher: false, want: null },
    { name: 'teacher, uneven box: gray', g: guide({ size: { kind: 'box', w: 100.4, h: 109.6 } }), teacher: true, want: { text: '100 × 110', strong: false, large: false } },
    { name: 'teacher, locked line', g: guide({ hints: [axis], size: { kind: 'line', len: 200.2, deg: 180 } }), teacher: true, want: { text: '200 · 0°', strong: true, large: false } },
    { name: 'teacher, line up and left', g: guide({ size: { kind: 'line', len: 50, deg: -120 } }), teacher: true, want: { text: '50 · 60°', strong: false, large: false } },
    { name: 'teacher, editing (no size), no even hint', g: guide({ hints: [axis] }), teacher: true, want: null },
  ])('$name', ({ g, teacher, want }) => {
    expect(guidePill(g, teacher, VI_GUIDE_WORDS)).toEqual(want);
  });

  it.each([
    { deg: 0, want: 0 },
    { deg: 30, want: 30 },
    { deg: 135, want: 45 },
    { deg: -45, want: 45 },
    { deg: -170, want: 10 },
  ])('folds $deg° to $want°', ({ deg, want }) => {
    expect(foldDeg(deg)).toBe(want);
  });

  it.each([
    { name: 'room enough: right of and below', p: [100, 100], want: [116, 116] },
    { name: 'at the right edge: left of it', p: [950, 100], want: [950 - 16 - 80, 116] },
    { name: 'at the bottom: above it', p: [100, 590], want: [116, 590 - 16 - 22] },
  ])('$name', ({ p, want }) => {
    expect(pillAt(p[0]!, p[1]!, 80, 22, 1, 1000, 600)).toEqual(want);
  });
});

describe('drawShapeGuide', () => {
  const frame = { toPx: (x: number, y: number): [number, number] => [x * 2, y * 2], d: 2, width: 3200, height: 1800, primary: '#00f', gray: '#888', teacher: true, words: VI_GUIDE_WORDS };

  it('draws axis guides dashed 6d/4d at 1.5d across the canvas, and a square with its diagonal', () => {
    const r = recordingContext();
    drawShapeGuide(r.ctx, guide({ hints: [axis, square] }), frame);
    const strokes = r.calls.filter((c) => c.op === 'stroke');
    expect(strokes.map((c) => [c.state.dash, c.state.width])).toEqual([
      [[12, 8], 3],
      [[12, 8], 3],
      [[12, 8], 3],
    ]);
    const moves = r.calls.filter((c) => c.op === 'moveTo').map((c) => c.args);
    expect(moves[0]![0]).toBeLessThan(-3200);
    expect(moves[2]).toEqual([0, 0]);
  });

  it('marks a snapped point with a white dot in a 2d ring, and paints the pill in the primary colour', () => {
    const r = recordingContext();
    drawShapeGuide(r.ctx, guide({ hints: [square], snapped: [10, 10], size: { kind: 'box', w: 104, h: 104 } }), frame);
    const arc = r.calls.find((c) => c.op === 'arc')!;
    expect(arc.args.slice(0, 3)).toEqual([20, 20, 12]);
    const text = r.calls.find((c) => c.op === 'fillText')!;
    expect(text.args[0]).toBe('Vuông · 104 × 104');
    const fills = r.calls.filter((c) => c.op === 'fill').map((c) => c.state.fill);
    expect(fills).toEqual(['#FFFFFF', '#00f']);
  });
});
