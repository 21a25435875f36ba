// Fit-width views of backgrounds, the scroll step of page keys, and which
// key flips or scrolls.

import { describe, expect, it } from 'vitest';
import { fitWidthView, isFitWidth, opensFitWidth, scrollStep } from './fitwidth';
import { pageKeyStep } from './page-keys';

describe('fitWidthView', () => {
  it('zooms a portrait A4 page to its drawn width with its top at the view top', () => {
    const v = fitWidthView(1, 1.414)!;
    const drawn = 900 / 1.414;
    expect(drawn).toBeCloseTo(636.5, 1);
    expect(v.zoom).toBeCloseTo(1600 / drawn, 6);
    expect(v.zoom).toBeCloseTo(2.51, 2);
    expect(v.y).toBeCloseTo(0, 9);
    expect(v.x).toBeCloseTo((1600 - 1600 / v.zoom) / 2, 6);
    expect(opensFitWidth(1, 1.414)).toBe(true);
  });

  const cases: { name: string; W: number; H: number; zoom: number | null; opens: boolean }[] = [
    { name: 'a 4:3 slide has a fit-width view but opens whole', W: 4, H: 3, zoom: 4 / 3, opens: false },
    { name: 'a 16:9 slide fills the width already', W: 16, H: 9, zoom: null, opens: false },
    { name: 'a very tall strip stops at 400 %', W: 1, H: 20, zoom: 4, opens: true },
    { name: 'no size, no view', W: 0, H: 3, zoom: null, opens: false },
    { name: 'a non-number size, no view', W: NaN, H: 3, zoom: null, opens: false },
  ];
  for (const c of cases) {
    it(c.name, () => {
      const v = fitWidthView(c.W, c.H);
      if (c.zoom === null) expect(v).toBeNull();
      else expect(v!.zoom).toBeCloseTo(c.zoom, 6);
      expect(opensFitWidth(c.W, c.H)).toBe(c.opens);
    });
  }

  it('shows as pressed within 0.01 zoom and 1 unit', () => {
    const fit = fitWidthView(1, 1.414)!;
    expect(isFitWidth({ ...fit, zoom: fit.zoom + 0.009, x: fit.x + 0.9 }, fit)).toBe(true);
    expect(isFitWidth({ ...fit, zoom: fit.zoom + 0.02 }, fit)).toBe(false);
    expect(isFitWidth({ ...fit, x: fit.x + 1.5 }, fit)).toBe(false);
    expect(isFitWidth(fit, null)).toBe(false);
  });
});

describe('page keys', () => {
  const z2 = (y: number) => ({ x: 100, y, zoom: 2 });
  const cases: { key: string; view: { x: number; y: number; zoom: number }; want: ReturnType<typeof pageKeyStep> }[] = [
    { key: 'ArrowDown', view: z2(0), want: { kind: 'scroll', view: z2(405) } },
    { key: ' ', view: z2(200), want: { kind: 'scroll', view: z2(450) } },
    { key: 'PageDown', view: z2(450), want: { kind: 'flip', dir: 1, atBottom: false } },
    { key: 'ArrowDown', view: z2(449.5), want: { kind: 'flip', dir: 1, atBottom: false } },
    { key: 'ArrowUp', view: z2(450), want: { kind: 'scroll', view: z2(45) } },
    { key: 'PageUp', view: z2(300), want: { kind: 'scroll', view: z2(0) } },
    { key: 'ArrowUp', view: z2(0.5), want: { kind: 'flip', dir: -1, atBottom: true } },
    { key: 'ArrowDown', view: { x: 0, y: 0, zoom: 1.001 }, want: { kind: 'flip', dir: 1, atBottom: false } },
    { key: 'ArrowRight', view: z2(0), want: { kind: 'flip', dir: 1, atBottom: false } },
    { key: 'ArrowLeft', view: z2(450), want: { kind: 'flip', dir: -1, atBottom: false } },
    { key: 'a', view: z2(0), want: null },
  ];
  for (const c of cases) {
    it(`${JSON.stringify(c.key)} at y ${c.view.y} zoom ${c.view.zoom}`, () => {
      expect(pageKeyStep(c.key, c.view)).toEqual(c.want);
    });
  }

  it('never scrolls an unzoomed view', () => {
    expect(scrollStep({ x: 0, y: 0, zoom: 1 }, 1)).toEqual({ kind: 'turn' });
  });
});
