import { describe, expect, it } from 'vitest';
import { fitWidthView } from '../viewcache';
import { parseRgb, withAlpha, inkOf, INK_FALLBACK, readPalette, readChalkPalette } from './colors';
import { penMinRadiusPx, sharpTurn, strokeRadii } from './pen';
import { fitCanvasPx, pixelBox } from './sizing';
import { parseRuledKey, ruledKey, ruledWidth } from './thumbs';
import { imageKeysOf, waitForImages } from './export';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { newPage } from '../model/types';

describe('strokeRadii', () => {
  it('a two-point stroke has no taper; three points taper both ends by 0.675', () => {
    const two = strokeRadii([0, 0, 0, 0], 4);
    expect(two).toEqual([2 * (0.4 + 0.6 * (0.7 + 0.3 * 0.35)), 2 * (0.4 + 0.6 * (0.7 + 0.3 * 0.35 + (1 - 0.7 - 0.3 * 0.35) * 0.35))]);
    const three = strokeRadii([0, 0, 0, 0, 0, 0], 4);
    const plain = (p: number): number => 2 * (0.4 + 0.6 * p);
    let p = 0.7;
    const ps = [0, 1, 2].map(() => (p += (1 - p) * 0.35));
    expect(three[0]).toBeCloseTo(plain(ps[0]!) * 0.675, 12);
    expect(three[1]).toBeCloseTo(plain(ps[1]!), 12);
    expect(three[2]).toBeCloseTo(plain(ps[2]!) * 0.675, 12);
  });

  it('fast strokes narrow towards 0.4 of the radius, slow ones widen towards it', () => {
    const S = 4;
    const fast = Array.from({ length: 40 }, (_, i) => [i * 6 * S, 0]).flat();
    const slow = Array.from({ length: 40 }, (_, i) => [i * 0.1, 0]).flat();
    expect(strokeRadii(fast, S)[20]).toBeCloseTo(0.4 * S / 2, 3);
    expect(strokeRadii(slow, S)[20]).toBeGreaterThan(0.99 * S / 2);
  });

  it('tapers six points at each end of a long stroke', () => {
    const r = strokeRadii(Array.from({ length: 30 }, () => [0, 0]).flat(), 4);
    let p = 0.7;
    const untapered = r.map(() => 2 * (0.4 + 0.6 * (p += (1 - p) * 0.35)));
    const k = r.map((v, i) => v / untapered[i]!);
    expect(k[0]).toBeCloseTo(0.35 + 0.65 / 7, 12);
    expect(k[5]).toBeCloseTo(0.35 + (0.65 * 6) / 7, 12);
    expect(k[29]).toBeCloseTo(k[0]!, 12);
    expect(k.slice(6, 24)).toEqual(Array(18).fill(1));
  });

  it('the floor is 0.875 px or a quarter of the size', () => {
    expect(penMinRadiusPx(1)).toBe(0.875);
    expect(penMinRadiusPx(4)).toBe(1);
    // Size 4 at scale 0.5: 1 canvas px is 2 board units.
    expect(penMinRadiusPx(4) / 0.5).toBe(2);
  });
});

describe('sharpTurn', () => {
  const zig = [0, 0, 20, 0, 0, 2, 20, 4];
  it.each([
    ['first and last points never', zig, 0, false],
    ['last point', zig, 3, false],
    ['a hairpin of a zigzag', zig, 1, true],
    ['a right angle is not sharp', [0, 0, 20, 0, 20, 20], 1, false],
    ['a straight line', [0, 0, 10, 0, 20, 0], 1, false],
  ] as const)('%s', (_, pts, i, want) => {
    expect(sharpTurn(pts, 1, i)).toBe(want);
  });

  it('looks past points within the radius', () => {
    // Points bunched round the turn: the walk reaches the far points.
    const pts = [0, 0, 9.8, 0, 10, 0, 9.8, 0.1, 0, 0.5];
    expect(sharpTurn(pts, 1, 2)).toBe(true);
  });
});

describe('pixelBox and fitCanvasPx', () => {
  it.each([
    ['whole pixels at dpr 1', { left: 10, top: 20, width: 800, height: 450 }, 1, { width: 800, height: 450, dx: 0, dy: 0 }],
    ['fractional position at dpr 2', { left: 10.3, top: 5.2, width: 400, height: 225 }, 2, { width: 800, height: 450, dx: 0.2, dy: -0.2 }],
    ['never below one pixel', { left: 0, top: 0, width: 0.1, height: 0 }, 1, { width: 1, height: 1, dx: 0, dy: 0 }],
    ['dpr 1.25', { left: 0.5, top: 0, width: 1000, height: 562.5 }, 1.25, { width: 1250, height: 703, dx: 0.3, dy: 0 }],
  ])('%s', (_, rect, dpr, want) => {
    const b = pixelBox(rect, dpr);
    expect(b).toMatchObject(want);
    expect(b.cssWidth).toBeCloseTo(want.width / dpr, 10);
  });

  it('sizes the buffer only when asked and answers buffer width / 1600', () => {
    const canvas = { width: 5, height: 5, style: { width: '', height: '', transform: 'x' } };
    const box = pixelBox({ left: 10.3, top: 0, width: 800, height: 450 }, 2);
    expect(fitCanvasPx(canvas, box, false)).toBe(1);
    expect(canvas.width).toBe(5);
    expect(canvas.style.transform).toBe('translate(0.2px, 0px)');
    fitCanvasPx(canvas, pixelBox({ left: 0, top: 0, width: 800, height: 450 }, 2), true);
    expect([canvas.width, canvas.height, canvas.style.width, canvas.style.transform]).toEqual([1600, 900, '800px', '']);
  });
});

describe('parseRgb', () => {
  it.each([
    ['#abc', { r: 0xaa, g: 0xbb, b: 0xcc, a: 1 }],
    ['#abcd', { r: 0xaa, g: 0xbb, b: 0xcc, a: 0xdd / 255 }],
    ['#1C1939', { r: 0x1c, g: 0x19, b: 0x39, a: 1 }],
    ['#1c193980', { r: 0x1c, g: 0x19, b: 0x39, a: 0x80 / 255 }],
    ['rgb(1, 2, 3)', { r: 1, g: 2, b: 3, a: 1 }],
    ['rgba(1,2,3,0.5)', { r: 1, g: 2, b: 3, a: 0.5 }],
    ['rgb(1 2 3 / 40%)', { r: 1, g: 2, b: 3, a: 0.4 }],
    ['rgba(100%, 0%, 50%, 1)', { r: 255, g: 0, b: 127.5, a: 1 }],
    ['  #FFF  ', { r: 255, g: 255, b: 255, a: 1 }],
  ])('%s', (s, want) => {
    const got = parseRgb(s)!;
    expect(got.r).toBeCloseTo(want.r, 6);
    expect(got.g).toBeCloseTo(want.g, 6);
    expect(got.b).toBeCloseTo(want.b, 6);
    expect(got.a).toBeCloseTo(want.a, 6);
  });

  it.each(['red', '#ab', '#abcde', 'hsl(0 0% 0%)', 'rgb(1,2)', '', 'var(--x)'])('does not parse %j', (s) => {
    expect(parseRgb(s)).toBeNull();
  });
});

describe('colours', () => {
  it('an unknown ink paints black; palettes fall back per property', () => {
    expect(inkOf(INK_FALLBACK, 'teal')).toBe('#1C1939');
    expect(inkOf(INK_FALLBACK, undefined)).toBe('#1C1939');
    const read = (p: string): string => (p === '--board-ink-blue' ? '#0000FF' : '');
    expect(readPalette(read).blue).toBe('#0000FF');
    expect(readPalette(read).red).toBe('#BC2E29');
    expect(readChalkPalette(read).black).toBe('#F4F4EE');
  });

  it('only #RRGGBB gets an alpha', () => {
    expect(withAlpha('#C9CCD1', 0.28)).toBe('rgba(201,204,209,0.28)');
    expect(withAlpha('rgb(1,2,3)', 0.28)).toBe('rgb(1,2,3)');
  });
});

describe('ruled images', () => {
  it.each([
    ['dots', undefined, null],
    ['lines', undefined, 'ruled:lines'],
    ['chalk_green_dots', 1280, 'ruled:chalk_green_dots@1280'],
    [undefined, 640, 'ruled:plain@640'],
  ] as const)('%s @ %s', (bg, w, want) => {
    expect(ruledKey(bg, w)).toBe(want);
  });

  it('widths are clamped to 320..4096, none when not positive; keys parse back', () => {
    expect([ruledWidth(100), ruledWidth(1000.4), ruledWidth(9000), ruledWidth(0), ruledWidth(NaN)]).toEqual([320, 1000, 4096, null, null]);
    expect(parseRuledKey('ruled:oli@800')).toEqual({ background: 'oli', width: 800 });
    expect(parseRuledKey('ruled:nonsense')).toBeNull();
  });
});

describe('fitWidthView', () => {
  it.each([
    ['a tall page zooms at most 4 times, top edge at the top', 450, 1600, { zoom: 4, x: 600 }],
    ['a portrait page', 900, 1600, { zoom: 1600 / 506.25 }],
    ['a 4:3 page', 1200, 900, { zoom: 4 / 3 }],
  ])('%s', (_, w, h, want) => {
    const v = fitWidthView(w, h)!;
    expect(v.zoom).toBeCloseTo(want.zoom, 10);
    expect(v.x).toBeCloseTo((1600 - 1600 / v.zoom) / 2, 10);
    if ('x' in want) expect(v.x).toBeCloseTo(want.x!, 10);
  });

  it.each([
    ['already as wide as the board', 1600, 900],
    ['wider than 97 %', 1580, 900],
    ['no size', 0, 900],
    ['not a number', NaN, 900],
  ])('none when %s', (_, w, h) => {
    expect(fitWidthView(w, h)).toBeNull();
  });
});

describe('waiting for the images of a page before an export', () => {
  const clock = () => {
    let t = 0;
    return { now: () => t, sleep: async (ms: number) => void (t += ms) };
  };

  it('polls every 50 ms until each image is loaded or has failed', async () => {
    const c = clock();
    const state = (k: string): 'loaded' | 'failed' | 'loading' => (k === 'a' ? (c.now() >= 120 ? 'loaded' : 'loading') : 'failed');
    expect(await waitForImages(['a', 'b'], state, 1000, c.sleep, c.now)).toBe(true);
    expect(c.now()).toBe(150);
  });

  it('gives up after the wait (placeholders are painted for the rest)', async () => {
    const c = clock();
    expect(await waitForImages(['a'], () => 'loading', 120, c.sleep, c.now)).toBe(false);
    expect(c.now()).toBe(120);
  });

  it('lists the background and every inserted image of a page', () => {
    const page = newPage();
    page.bg = 'bg:p1';
    page.objects.set('i', { id: 'i', type: ObjectType.IMAGE, groupId: '', zKey: 'a', props: { points: [], assetId: 'asset-1' } });
    page.objects.set('s', { id: 's', type: ObjectType.STROKE, groupId: '', zKey: 'b', props: { points: [0, 0] } });
    expect(imageKeysOf(page)).toEqual(['bg:p1', 'asset-1']);
  });
});
