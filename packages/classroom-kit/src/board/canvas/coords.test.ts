import { describe, expect, it } from 'vitest';
import { boxSize, inView, overlayAt, toBoard, toFrac } from './coords';

describe('board coordinates', () => {
  // [case, figure box, view, client point, board point]
  it.each<[string, { left: number; top: number; width: number; height: number }, { x: number; y: number; zoom: number } | null, [number, number], [number, number]]>([
    ['fit, 16:9 frame', { left: 100, top: 50, width: 800, height: 450 }, null, [500, 275], [800, 450]],
    ['fit, frame squeezed to 800 × 300: y still by the width', { left: 0, top: 0, width: 800, height: 300 }, null, [400, 200], [800, 400]],
    ['zoomed 2 at (400, 200)', { left: 0, top: 0, width: 800, height: 450 }, { x: 400, y: 200, zoom: 2 }, [400, 225], [800, 425]],
    ['left of the page clamps to 0', { left: 100, top: 0, width: 800, height: 450 }, null, [20, 10], [0, 20]],
    ['below the page clamps to 900', { left: 0, top: 0, width: 800, height: 450 }, null, [100, 600], [200, 900]],
  ])('%s', (_, box, view, [cx, cy], [bx, by]) => {
    const p = toBoard(box, view, cx, cy);
    expect(p.x).toBeCloseTo(bx, 6);
    expect(p.y).toBeCloseTo(by, 6);
  });

  it('keeps a stroke under the pointer when the frame is squeezed below 16:9', () => {
    // The canvases are laid out by the width (scale = width / 1600), so a
    // board point is painted at (x, y) × scale from the figure's corner.
    const box = { left: 30, top: 40, width: 640, height: 250 };
    const scale = box.width / 1600;
    for (const [cx, cy] of [[30, 40], [350, 160], [669, 289]] as const) {
      const p = toBoard(box, null, cx, cy);
      expect(box.left + p.x * scale).toBeCloseTo(cx, 6);
      expect(box.top + p.y * scale).toBeCloseTo(cy, 6);
    }
  });

  it('gives fractions of the width on both axes and a 16:9 box size', () => {
    const box = { left: 0, top: 0, width: 1600, height: 500 };
    expect(toFrac(box, 800, 450)).toEqual({ u: 0.5, v: 0.5 });
    expect(boxSize(box)).toEqual({ width: 1600, height: 900 });
  });

  it('places overlays in per cent of the frame and knows what is in view', () => {
    const view = { x: 400, y: 225, zoom: 2 };
    expect(overlayAt(view, 800, 450)).toEqual({ left: 50, top: 50 });
    expect(overlayAt(null, 1600, 0)).toEqual({ left: 100, top: 0 });
    expect(inView(view, 800, 450)).toBe(true);
    expect(inView(view, 100, 450)).toBe(false);
    expect(inView(view, 800, 700)).toBe(false);
  });
});
