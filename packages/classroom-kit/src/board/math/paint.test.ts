import { describe, expect, it } from 'vitest';
import type { MathLayout } from './layout-record';
import { paintMath, paintMathFallbackFrame, type Paint2D } from './paint';

interface Op {
  op: string;
  args: unknown[];
  font?: string;
  lineWidth?: number;
  dash?: number[];
}

function recorder(): Paint2D & { ops: Op[] } {
  let dash: number[] = [];
  const ops: Op[] = [];
  const ctx = {
    ops,
    fillStyle: '',
    strokeStyle: '',
    lineWidth: 1,
    lineCap: 'butt',
    lineJoin: 'miter',
    font: '',
    textBaseline: 'top',
    textAlign: 'start',
    save() {},
    restore() {},
    beginPath() {},
    moveTo: (...args: unknown[]) => ops.push({ op: 'moveTo', args }),
    lineTo: (...args: unknown[]) => ops.push({ op: 'lineTo', args }),
    stroke: () => ops.push({ op: 'stroke', args: [], lineWidth: ctx.lineWidth }),
    fillRect: (...args: unknown[]) => ops.push({ op: 'fillRect', args }),
    strokeRect: (...args: unknown[]) => ops.push({ op: 'strokeRect', args, lineWidth: ctx.lineWidth, dash }),
    fillText: (...args: unknown[]) => ops.push({ op: 'fillText', args, font: ctx.font }),
    setLineDash: (d: number[]) => (dash = d),
  };
  return ctx as unknown as Paint2D & { ops: Op[] };
}

const layout = (over: Partial<MathLayout>): MathLayout => ({
  unsupported: false,
  hasRaw: false,
  w: 0,
  ascent: 0,
  descent: 0,
  size: 45000,
  snapDx: 0,
  snapDy: 0,
  hash: '0000000000000000',
  items: [],
  stops: [],
  slots: [],
  chips: [],
  ...over,
});

describe('painting a formula', () => {
  it('chooses the face of each glyph; the math face has one weight', () => {
    const ctx = recorder();
    paintMath(
      ctx,
      layout({
        items: [
          { tag: 'glyph', font: 'italic', bold: true, cp: 0x78, x: 1000, y: 0, size: 45000 },
          { tag: 'glyph', font: 'math', bold: true, cp: 0x221a, x: 2000, y: -500, size: 45000 },
          { tag: 'glyph', font: 'text', bold: false, cp: 0x1d465, x: 0, y: 0, size: 20000 },
        ],
      }),
      { x: 10, y: 100, k: 2, color: '#123' },
    );
    expect(ctx.ops.map((o) => [o.font, ...o.args])).toEqual([
      ['italic 800 90px "Nunito Math Italic", "Nunito", system-ui, sans-serif', 'x', 12, 100],
      ['400 90px "Vantor Math", "Nunito", system-ui, sans-serif', '√', 14, 99],
      ['400 40px "Nunito", system-ui, sans-serif', '𝑥', 10, 100],
    ]);
    expect([ctx.textBaseline, ctx.textAlign, ctx.lineCap, ctx.lineJoin]).toEqual(['alphabetic', 'left', 'round', 'round']);
  });

  it('keeps rules and path widths at least half a pixel, paths 1.5 times thicker when bold', () => {
    const ctx = recorder();
    const l = layout({
      items: [
        { tag: 'rule', x: 0, y: 0, w: 10, h: 10 },
        { tag: 'path', width: 1000, points: [0, 0, 1000, 1000] },
        { tag: 'path', width: 1000, points: [0, 0] },
      ],
    });
    paintMath(ctx, l, { x: 0, y: 0, k: 1, color: 'red', bold: true });
    expect(ctx.ops[0]).toMatchObject({ op: 'fillRect', args: [0, 0, 0.5, 0.5] });
    expect(ctx.ops.filter((o) => o.op === 'stroke').map((o) => o.lineWidth)).toEqual([1.5]);
  });

  it('frames raw slots with dashes that scale with the zoom', () => {
    const ctx = recorder();
    const l = layout({ slots: [{ path: [0], kind: 'raw', x: 0, y: -2000, w: 4000, h: 3000 }, { path: [1], kind: 'empty', x: 0, y: 0, w: 1, h: 1 }] });
    paintMath(ctx, l, { x: 0, y: 0, k: 0.25, color: 'red' });
    paintMath(ctx, l, { x: 0, y: 0, k: 3, color: 'red' });
    expect(ctx.ops.map((o) => [o.lineWidth, o.dash])).toEqual([
      [1, [3, 2]],
      [6, [18, 12]],
    ]);
  });
});

describe('the text-form frame', () => {
  it('pads the text by 0.15 em, from one em above the baseline to 0.3 below', () => {
    const ctx = recorder();
    paintMathFallbackFrame(ctx, { x: 100, y: 200, textWidth: 50, fontSize: 20, k: 1, gray: '#888' });
    expect(ctx.ops[0]).toMatchObject({ op: 'fillRect', args: [97, 180, 56, 26] });
    expect(ctx.ops[1]).toMatchObject({ op: 'strokeRect', args: [97, 180, 56, 26], lineWidth: 2 });
    expect(ctx.ops[1]!.dash!.map((d) => Math.round(d * 100) / 100)).toEqual([5, 3.6]);
  });
});

describe('column-calculation hints', () => {
  it('draws nothing without a calculation block, and no grid at a pitch of 4 px or less', async () => {
    const { drawCalcHints } = await import('./calcpaint');
    const colors = { softPrimary: 'soft', focus: 'focus', border: 'border' };
    const ctx = Object.assign(recorder(), { globalCompositeOperation: 'source-over' as GlobalCompositeOperation });
    drawCalcHints(ctx, null, colors);
    drawCalcHints(ctx, { grid: { x: 0, y: 0, w: 40, h: 40, pitch: 4 } }, colors);
    expect(ctx.ops).toEqual([]);
    drawCalcHints(ctx, { current: { x: 10, y: 10, w: 2, h: 20 }, next: { x: 30, y: 10, w: 10, h: 10 }, grid: { x: 0, y: 0, w: 10, h: 10, pitch: 5 } }, colors);
    expect(ctx.ops.slice(0, 3)).toEqual([
      { op: 'fillRect', args: [8, 10, 6, 20] },
      { op: 'strokeRect', args: [8, 10, 6, 20], lineWidth: 3, dash: [] },
      { op: 'strokeRect', args: [30, 10, 10, 10], lineWidth: 2, dash: [5, 3] },
    ]);
    expect(ctx.ops.filter((o) => o.op === 'moveTo').length).toBe(6);
  });
});
