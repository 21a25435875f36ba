import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { CoreRuntime } from '../core/runtime';
import { coreModule } from '../core/test-module';
import { newPage, type BObject, type BProps, type PageState } from '../model/types';
import { setPenRuntime } from '../pen/front';
import { UnderlayRegistry } from '../underlay-signal';
import { StaticCache, type CacheCanvas } from '../viewcache';
import { SpotAnnouncer } from './announce';
import { fillBrush2, liveInkShape, dropLiveShape, liveMemoCount, type GradientSink } from './brush';
import { CHALK_INK_FALLBACK, INK_FALLBACK } from './colors';
import type { DrawContext } from './context';
import { drawObject } from './objects';
import { drawPage, drawRegion, type PageOptions } from './page';
import { FLAT_PX, penOutline, setCoreOutline, strokeRadii } from './pen';
import { recordingContext } from './record-ctx';
import { PaintSchedule } from './schedule';

const dc = (extra: Partial<DrawContext> = {}): DrawContext & { rec: ReturnType<typeof recordingContext> } => {
  const rec = recordingContext();
  return { ctx: rec.ctx, scale: 1, palette: INK_FALLBACK, chalkPalette: CHALK_INK_FALLBACK, images: () => null, math: null, rec, ...extra };
};
const obj = (type: ObjectType, props: Partial<BProps>, id = 'o1', zKey = 'a'): BObject => ({ id, type, groupId: '', zKey, props: { points: [], ...props } });

afterEach(() => {
  setCoreOutline(null);
  setPenRuntime(null);
});

describe('pen outline path', () => {
  it('one point is a full circle of at least 0.5 px', () => {
    const r = recordingContext();
    penOutline(r.ctx, [10, 10], [0.1], 1);
    expect(r.ops()).toEqual(['moveTo', 'arc']);
    expect(r.calls[1]!.args.slice(0, 3)).toEqual([10, 10, 0.5]);
  });

  it('a gentle curve: curves along both edges, two caps, no join circles', () => {
    const pts = Array.from({ length: 10 }, (_, i) => [i * 5, Math.sin(i / 3) * 4]).flat();
    const r = recordingContext();
    penOutline(r.ctx, pts, strokeRadii(pts, 4), 1);
    expect(r.count('quadraticCurveTo')).toBe(2 * 8);
    expect(r.count('arc')).toBe(2);
    expect(r.ops().at(-1)).toBe('closePath');
    // Caps turn anticlockwise.
    for (const c of r.calls.filter((c) => c.op === 'arc')) expect(c.args[5]).toBe(true);
  });

  // Kept outlines draw nearly straight edge curves as chords and merge runs
  // of chords on one line: dense strokes lose most of their edges, coarse
  // ones keep their curves, and the outline never moves by the tolerance.
  it.each([
    { name: 'dense gentle wave at fit scale', step: 0.5, scale: 1.2, maxCalls: 0.25, minQuads: 0 },
    { name: 'coarse wave, large on screen', step: 40, scale: 3, maxCalls: 1, minQuads: 0.8 },
  ])('flattens only within the tolerance: $name', ({ step, scale, maxCalls, minQuads }) => {
    const n = 200;
    const pts = Array.from({ length: n }, (_, i) => [i * step, 200 + Math.sin((i * step) / 40) * 30]).flat();
    const radii = strokeRadii(pts, 8);
    const curved = recordingContext();
    const flat = recordingContext();
    penOutline(curved.ctx, pts, radii, scale);
    penOutline(flat.ctx, pts, radii, scale, 0, n, FLAT_PX);
    // Both paths as dense polylines.
    const trace = (calls: typeof curved.calls): number[][] => {
      const out: number[][] = [];
      for (const c of calls) {
        const a = c.args as number[];
        const [x0, y0] = out.at(-1) ?? [0, 0];
        if (c.op === 'moveTo' || c.op === 'lineTo') out.push([a[0]!, a[1]!]);
        if (c.op === 'quadraticCurveTo') {
          for (let k = 1; k <= 16; k++) {
            const t = k / 16;
            out.push([(1 - t) ** 2 * x0! + 2 * (1 - t) * t * a[0]! + t * t * a[2]!, (1 - t) ** 2 * y0! + 2 * (1 - t) * t * a[1]! + t * t * a[3]!]);
          }
        }
        if (c.op === 'arc') for (let k = 0; k <= 16; k++) out.push([a[0]! + a[2]! * Math.cos(a[3]! + ((a[4]! - a[3]!) * k) / 16), a[1]! + a[2]! * Math.sin(a[3]! + ((a[4]! - a[3]!) * k) / 16)]);
      }
      return out;
    };
    const along = trace(flat.calls);
    const toFlat = ([x, y]: number[]): number => {
      let best = Infinity;
      for (let i = 1; i < along.length; i++) {
        const [ax, ay] = along[i - 1]!;
        const [bx, by] = along[i]!;
        const dx = bx! - ax!;
        const dy = by! - ay!;
        const l2 = dx * dx + dy * dy;
        const t = l2 > 0 ? Math.min(1, Math.max(0, ((x! - ax!) * dx + (y! - ay!) * dy) / l2)) : 0;
        best = Math.min(best, Math.hypot(x! - ax! - t * dx, y! - ay! - t * dy));
      }
      return best;
    };
    const worst = Math.max(...trace(curved.calls).map(toFlat));
    expect(worst).toBeLessThan(FLAT_PX);
    expect(flat.calls.length / curved.calls.length).toBeLessThanOrEqual(maxCalls);
    expect(flat.count('quadraticCurveTo') / curved.count('quadraticCurveTo')).toBeGreaterThanOrEqual(minQuads);
    expect(flat.count('arc')).toBe(curved.count('arc'));
    // Every traced point against every segment: seconds of plain arithmetic, longer on a busy machine.
  }, 30_000);

  it('a zigzag sharper than 120° is outlined as strokes meeting at each turn, their round caps making the join', () => {
    // One outline bent back at a turn crosses its own edges and fills with gaps.
    const pts = [0, 0, 30, 0, 0, 3, 30, 6, 0, 9];
    const r = recordingContext();
    penOutline(r.ctx, pts, [2, 2, 2, 2, 2], 1);
    const starts = r.calls.filter((c) => c.op === 'moveTo');
    expect(starts).toHaveLength(4);
    expect(r.count('arc')).toBe(2 * 4);
    for (const c of r.calls.filter((x) => x.op === 'arc')) expect(Math.abs((c.args[3] as number) - (c.args[4] as number))).toBeCloseTo(Math.PI, 12);
    // Each turn point is the centre of the caps of the two strokes that meet there.
    const centres = r.calls.filter((c) => c.op === 'arc').map((c) => `${c.args[0]},${c.args[1]}`);
    for (const i of [1, 2, 3]) expect(centres.filter((c) => c === `${pts[2 * i]},${pts[2 * i + 1]}`)).toHaveLength(2);
  });

  it('bends both edges alike at the first and last turn: each edge starts and ends with a straight half segment', () => {
    // A caret bent by 90°: the left edge used to start its curve at the first
    // point while the right edge ended with a straight half segment, and the
    // two differed by a filled crescent on the first and last bends.
    const pts = [0, 0, 50, -50, 100, 0];
    const r = recordingContext();
    penOutline(r.ctx, pts, [4, 4, 4], 1);
    const ops = r.calls.map((c) => c.op);
    expect(ops).toEqual(['moveTo', 'lineTo', 'quadraticCurveTo', 'lineTo', 'arc', 'lineTo', 'quadraticCurveTo', 'lineTo', 'arc', 'closePath']);
    const [, l1, q1, , , l2, q2] = r.calls;
    // Each edge's bend runs between the mirror images (about x = 50) of its two half-segment ends.
    const mirror = (a: number[], b: number[]) => a.forEach((v, i) => expect(i % 2 === 0 ? 100 - v : v).toBeCloseTo(b[i]!, 9));
    const lastOf = (c: { args: unknown[] }) => (c.args as number[]).slice(-2);
    mirror(lastOf(l1!), lastOf(q1!));
    mirror(lastOf(l2!), lastOf(q2!));
  });

  it('keeps a brush-2 tail at the radius floor: the taper fades the end, it never thins it to a gap', () => {
    const r = recordingContext();
    const f = (...v: number[]) => new Float64Array(v);
    const shape = { points: new Float32Array([0, 0, 10, 0, 20, 0]), body: f(1, 1, 1), taper: f(1, 1, 0.15), alpha: f(), tail: 2, src: f(0, 1, 2), settled: 0, stops: f() };
    // Size 8 at 1 px per unit: the floor is a quarter of the size, 2 px.
    expect(fillBrush2(r.ctx as unknown as GradientSink, shape, 8, 1, '#000000')).toBe(true);
    const caps = r.calls.filter((c) => c.op === 'arc').map((c) => c.args[2] as number);
    expect(caps).toEqual([2, 4]);
  });

  it('raises every radius to the floor when one is below it, else uses the core outline', () => {
    const core = vi.fn(() => [0, 0, 10, 0, 10, 10]);
    setCoreOutline(core);
    const thin = dc({ scale: 0.5 });
    drawObject(thin, obj(ObjectType.STROKE, { points: [0, 0, 10, 0, 20, 0], size: 4 }));
    expect(core).not.toHaveBeenCalled();
    expect(thin.rec.count('arc')).toBe(2);
    const wide = dc({ scale: 4 });
    const o = obj(ObjectType.STROKE, { points: Array.from({ length: 12 }, (_, i) => [i, 0]).flat(), size: 8 });
    drawObject(wide, o);
    drawObject(wide, o);
    // Cached per point list.
    expect(core).toHaveBeenCalledTimes(1);
    expect(wide.rec.count('arc')).toBe(0);
    expect(wide.rec.count('lineTo')).toBe(4);
  });

  it('thumbnails draw pens as polylines at least 0.75 px wide; one point draws a dot', () => {
    const d = dc({ scale: 0.1, thumb: true });
    drawObject(d, obj(ObjectType.STROKE, { points: [5, 5], size: 2 }));
    const st = d.rec.calls.find((c) => c.op === 'stroke')!;
    expect(st.state.width).toBe(0.75);
    expect(st.state.cap).toBe('round');
    const line = d.rec.calls.find((c) => c.op === 'lineTo')!;
    expect(line.args[0]).toBeCloseTo(0.5 + 0.01, 12);
  });
});

describe('object kinds', () => {
  it('a highlight multiplies on white boards but not on chalkboards', () => {
    const h = obj(ObjectType.HIGHLIGHT, { points: [0, 0, 100, 0], color: 'yellow' });
    const white = dc();
    drawObject(white, h);
    const s1 = white.rec.calls.find((c) => c.op === 'stroke')!.state;
    expect([s1.comp, s1.alpha, s1.width, s1.cap, s1.stroke]).toEqual(['multiply', 0.35, 18, 'butt', '#FFD400']);
    const chalk = dc();
    const page = newPage();
    page.background = 'chalk_black';
    page.objects.set(h.id, h);
    drawPage(chalk, page);
    expect(chalk.rec.calls.find((c) => c.op === 'stroke')!.state.comp).toBe('source-over');
  });

  it('a dashed rectangle keeps mitred corners; a dashed arrow keeps a solid head', () => {
    const d = dc({ scale: 2 });
    drawObject(d, obj(ObjectType.RECT, { points: [], box: { x: 0, y: 0, w: 10, h: 10 }, dashed: true, size: 2 }));
    const rs = d.rec.calls.find((c) => c.op === 'stroke')!.state;
    expect([rs.join, rs.dash]).toEqual(['miter', [12, 8]]);
    const a = dc();
    drawObject(a, obj(ObjectType.ARROW, { points: [0, 0, 100, 0], dashed: true, size: 4 }));
    expect(a.rec.calls.find((c) => c.op === 'stroke')!.state.dash).toEqual([12, 8]);
    const fill = a.rec.calls.find((c) => c.op === 'fill')!;
    expect(fill.state.dash).toEqual([]);
    // The head runs back 12 px (3 × width) at ±30°.
    const head = a.rec.calls.filter((c) => c.op === 'lineTo').slice(-2);
    expect(head[0]!.args[0]).toBeCloseTo(100 - 12 * Math.cos(Math.PI / 6), 9);
  });

  it('polygons close with mitres from three vertices, else stay open and round', () => {
    const tri = dc();
    drawObject(tri, obj(ObjectType.POLYGON, { points: [0, 0, 10, 0, 5, 8] }));
    expect(tri.rec.ops()).toContain('closePath');
    expect(tri.rec.calls.find((c) => c.op === 'stroke')!.state.join).toBe('miter');
    const two = dc();
    drawObject(two, obj(ObjectType.POLYGON, { points: [0, 0, 10, 0] }));
    expect(two.rec.ops()).not.toContain('closePath');
    expect(two.rec.ops()).not.toContain('fill');
  });

  it('trace-over objects are faint; unknown colours paint black', () => {
    const d = dc();
    drawObject(d, obj(ObjectType.LINE, { points: [0, 0, 5, 5], trace: true, color: 'teal' }));
    const s = d.rec.calls.find((c) => c.op === 'stroke')!.state;
    expect([s.alpha, s.stroke]).toEqual([0.3, '#1C1939']);
  });

  it('text runs sit on the model baselines in their own font and colour', () => {
    const d = dc({ scale: 2 });
    drawObject(d, obj(ObjectType.TEXT, { points: [10, 20], text: 'ab\ncd', fontSize: 30, color: 'blue', runs: undefined }));
    const texts = d.rec.calls.filter((c) => c.op === 'fillText');
    expect(texts.map((t) => t.args[0])).toEqual(['ab', 'cd']);
    expect(texts[0]!.args[2]).toBeCloseTo((20 + 0.829 * 30) * 2, 9);
    expect((texts[1]!.args[2] as number) - (texts[0]!.args[2] as number)).toBeCloseTo(1.25 * 30 * 2, 9);
    expect(texts[0]!.state.fill).toBe('#2447C9');
  });

  it('an image not loaded shows the dashed placeholder with the loading label', () => {
    const d = dc({ scale: 1, loadingLabel: 'Đang tải ảnh…' });
    drawObject(d, obj(ObjectType.IMAGE, { points: [], box: { x: 0, y: 0, w: 100, h: 50 }, assetId: 'x' }));
    expect(d.rec.ops()).toContain('roundRect');
    expect(d.rec.calls.find((c) => c.op === 'stroke')!.state.dash).toEqual([8, 6]);
    expect(d.rec.calls.find((c) => c.op === 'fillText')!.args).toEqual(['Đang tải ảnh…', 50, 25]);
  });
});

describe('pages and regions', () => {
  it.each([
    ['a page', (d: DrawContext, p: PageState, o: PageOptions) => drawPage(d, p, o)],
    ['a region', (d: DrawContext, p: PageState, o: PageOptions) => drawRegion(d, p, { x: 0, y: 0, w: 100, h: 100 }, o)],
  ])('%s without its background keeps the ink and paints no surface', (_, paint) => {
    const chalk = newPage();
    chalk.background = 'chalk_green';
    chalk.objects.set('l', obj(ObjectType.LINE, { points: [0, 0, 10, 10] }, 'l', 'l'));
    const withBg = dc();
    paint(withBg, chalk, {});
    expect(withBg.rec.count('fillRect')).toBe(1);
    const bare = dc();
    paint(bare, chalk, { background: false });
    expect(bare.rec.count('fillRect')).toBe(0);
    expect(bare.rec.count('stroke')).toBe(1);
  });

  const page = newPage();
  page.objects.set('b', obj(ObjectType.LINE, { points: [500, 500, 600, 600] }, 'b', 'b'));
  page.objects.set('a', obj(ObjectType.LINE, { points: [0, 0, 10, 10] }, 'a', 'a'));
  page.objects.set('c', obj(ObjectType.LINE, { points: [0, 0, 20, 20] }, 'c', 'c'));

  it('paints in z order, skipping ids and objects outside the area', () => {
    const d = dc();
    drawPage(d, page, { skip: new Set(['c']), area: { x: 400, y: 400, w: 300, h: 300 } });
    expect(d.rec.count('stroke')).toBe(1);
    const all = dc();
    drawPage(all, page);
    const firsts = all.rec.calls.filter((c) => c.op === 'moveTo').map((c) => c.args[0]);
    expect(firsts).toEqual([0, 500, 0]);
  });

  it('a region is widened to whole pixels, clipped and repaints only what it meets', () => {
    const d = dc({ scale: 0.5 });
    drawRegion(d, page, { x: 1.1, y: 1.1, w: 5, h: 5 });
    const rect = d.rec.calls.find((c) => c.op === 'rect')!;
    expect(rect.args).toEqual([0, 0, 4, 4]);
    expect(d.rec.ops().indexOf('clip')).toBeLessThan(d.rec.ops().indexOf('clearRect'));
    expect(d.rec.count('stroke')).toBe(2);
  });
});

describe('paint schedule', () => {
  const o = obj(ObjectType.HIGHLIGHT, { points: [0, 0, 1, 1] });

  it('a full repaint drops queued objects so none is painted twice', () => {
    const s = new PaintSchedule();
    s.note('append', o);
    s.note('static');
    s.note('append', o);
    const p = s.take(0, false, true);
    expect([p.staticRepaint, p.queued.length]).toEqual(['full', 0]);
  });

  it('a moving view composes, then repaints from vectors once it rests 120 ms', () => {
    const s = new PaintSchedule();
    s.note('view');
    s.note('region', o);
    const p = s.take(1000, false, true);
    expect([p.compose, p.live, p.staticRepaint, p.queued.map((q) => q.kind)]).toEqual([true, true, 'none', ['region']]);
    expect(s.take(1100, false, true).staticRepaint).toBe('none');
    expect(s.pending(1119)).toBe(false);
    expect(s.take(1120, false, true).staticRepaint).toBe('settle');
    expect(s.take(1300, false, true).staticRepaint).toBe('none');
  });

  it('without composing both layers repaint; with the GPU only chrome', () => {
    const s = new PaintSchedule();
    s.note('view');
    expect(s.take(0, false, false)).toMatchObject({ staticRepaint: 'full', live: true });
    s.note('append', o);
    expect(s.take(0, true, true)).toMatchObject({ gpu: true, queued: [] });
  });
});

describe('static cache', () => {
  class FakeCanvas implements CacheCanvas {
    rec = recordingContext();
    constructor(public width = 160, public height = 90) {}
    getContext(): CanvasRenderingContext2D {
      return this.rec.ctx;
    }
  }

  it('composes the fit page image then the snap image inside 0.5..2 of its zoom', () => {
    const page = new FakeCanvas();
    const snap = new FakeCanvas();
    const cache = new StaticCache(page, snap);
    const src = new FakeCanvas();
    cache.capture(src as unknown as CanvasImageSource, { x: 100, y: 50, zoom: 2 });
    expect(cache.hasPage).toBe(false);
    const dest = new FakeCanvas();
    const painter = vi.fn();
    expect(cache.compose(dest, { x: 120, y: 50, zoom: 3 }, 0.1, painter)).toBe(true);
    expect(painter).toHaveBeenCalledTimes(1);
    // The snap at 1.5 × its size, 20 units (6 px) left: it covers the whole destination, so the page image is not drawn under it.
    const draws = dest.rec.calls.filter((c) => c.op === 'drawImage').map((c) => c.args.slice(1));
    expect(draws).toEqual([[-6, 0, 240, 135]]);
    // Far outside the snap's zoom: the page image only, under the view.
    const far = new FakeCanvas();
    cache.compose(far, { x: 10, y: 0, zoom: 8 }, 0.1, painter);
    const farDraws = far.rec.calls.filter((c) => c.op === 'drawImage').map((c) => c.args.slice(1));
    expect(farDraws).toEqual([[1, 0, 20, 11.25, 0, 0, 160, 90]]);
    expect(painter).toHaveBeenCalledTimes(1);
    cache.invalidate();
    expect([cache.hasPage, cache.snapped]).toEqual([false, null]);
  });

  it('a pan at the snap zoom copies the snap on whole pixels and fills only the bands it leaves from the page image', () => {
    const cache = new StaticCache(new FakeCanvas(), new FakeCanvas());
    cache.capture(new FakeCanvas() as unknown as CanvasImageSource, { x: 0, y: 0, zoom: 1 });
    cache.capture(new FakeCanvas() as unknown as CanvasImageSource, { x: 400, y: 200, zoom: 2 });
    const dest = new FakeCanvas();
    // 30.7 units right and 10 down at zoom 2, scale 0.1: the snap moves 6.14 px left, 2 px up.
    cache.compose(dest, { x: 430.7, y: 210, zoom: 2 }, 0.1, vi.fn());
    const draws = dest.rec.calls.filter((c) => c.op === 'drawImage').map((c) => c.args.slice(1));
    const snap = draws.at(-1)!;
    expect(snap).toEqual([-6, -2, 160, 90]);
    // The bands: bottom 2 px across, right 6 px beside the snap; nothing under it.
    const bands = draws.slice(0, -1).map((a) => a.slice(4));
    expect(bands).toEqual([
      [0, 88, 160, 2],
      [154, 0, 6, 88],
    ]);
    // Each band reads the page image where the view shows it: x = band / zoom + origin × scale.
    expect(draws[1]![0]).toBeCloseTo(154 / 2 + 43.07, 9);
  });

  it('keeps its images through a resize to the same size and forgets both at a new size', () => {
    const cache = new StaticCache(new FakeCanvas(), new FakeCanvas());
    cache.capture(new FakeCanvas() as unknown as CanvasImageSource, { x: 0, y: 0, zoom: 1 });
    cache.resize(160, 90);
    expect([cache.hasPage, cache.snapped]).toEqual([true, { x: 0, y: 0, zoom: 1 }]);
    cache.resize(320, 180);
    expect([cache.hasPage, cache.snapped]).toEqual([false, null]);
  });

  it('a fit capture fills the page image too; apply paints both under their views', () => {
    const cache = new StaticCache(new FakeCanvas(), new FakeCanvas());
    cache.capture(new FakeCanvas() as unknown as CanvasImageSource, { x: 0, y: 0, zoom: 1 });
    expect(cache.hasPage).toBe(true);
    const views: unknown[] = [];
    cache.apply((_, v) => views.push(v), 0.1);
    expect(views).toEqual([{ x: 0, y: 0, zoom: 1 }, { x: 0, y: 0, zoom: 1 }]);
  });
});

describe('underlay registry and spotlight sentence', () => {
  it('counts holds per frame; a second release does nothing', () => {
    const reg = new UnderlayRegistry<object>();
    const frame = {};
    const seen = vi.fn();
    reg.subscribe(seen);
    const r1 = reg.hold(frame);
    const r2 = reg.hold(frame);
    r1();
    r1();
    expect(reg.isHeld(frame)).toBe(true);
    r2();
    expect(reg.isHeld(frame)).toBe(false);
    expect(seen).toHaveBeenCalledTimes(4);
  });

  it('says the sentence, repeats it with a no-break space after 2.5 s, clears 2.5 s after the last spot', () => {
    const region = { textContent: '' as string | null };
    const a = new SpotAnnouncer(region);
    a.update(true, 0);
    expect(region.textContent).toBe('Giáo viên chỉ vào bảng');
    a.update(true, 2000);
    expect(region.textContent).toBe('Giáo viên chỉ vào bảng');
    a.update(true, 2500);
    expect(region.textContent).toBe('Giáo viên chỉ vào bảng\u00a0');
    a.update(false, 4000);
    expect(region.textContent).not.toBe('');
    a.update(false, 5000);
    expect(region.textContent).toBe('');
  });
});

describe('live brush strokes', () => {
  let rt: CoreRuntime;
  beforeAll(() => {
    rt = CoreRuntime.fromModule(coreModule())!;
  }, 120_000);

  it('keep memos only for the strokes drawn lately: ended strokes never dropped do not pile up', () => {
    setPenRuntime(() => rt);
    const pts = Array.from({ length: 40 }, (_, i) => [i * 3, 50]).flat();
    const props: BProps = { points: pts, ink: new Uint8Array(40).fill(128), brush: 2, size: 4, color: 'black' };
    for (let i = 0; i < 100; i++) liveInkShape(`gone-${i}`, props);
    expect(liveMemoCount()).toBe(32);
    // The newest is still kept: the same stroke again answers its kept shape.
    const again = liveInkShape('gone-99', props);
    expect(liveInkShape('gone-99', props)).toBe(again);
    for (let i = 0; i < 100; i++) dropLiveShape(`gone-${i}`);
    expect(liveMemoCount()).toBe(0);
  });

  it('reuse the settled head and reshape only the rest, close to the whole shape', () => {
    setPenRuntime(() => rt);
    const pts: number[] = [];
    for (let i = 0; i < 400; i++) pts.push(i * 2, 100 + Math.sin(i / 15) * 40);
    const ink = new Uint8Array(400).fill(128);
    const props = (n: number): BProps => ({ points: pts.slice(0, 2 * n), ink: ink.slice(0, n), brush: 2, size: 4, color: 'black' });
    const first = liveInkShape('s1', props(300))!;
    expect(first.settled).toBeGreaterThan(100);
    const spy = vi.spyOn(rt, 'inkShape');
    const grown = liveInkShape('s1', props(310))!;
    expect((spy.mock.calls[0]![0] as ArrayLike<number>).length).toBeLessThan(2 * 310 - 100);
    spy.mockRestore();
    const whole = liveInkShape('fresh', props(310))!;
    dropLiveShape('s1');
    dropLiveShape('fresh');
    // Same end, and every spliced point lies within the fitter's own 1-unit tolerance of the whole shape.
    expect(grown.points.at(-2)).toBeCloseTo(whole.points.at(-2)!, 3);
    let worst = 0;
    for (let i = 0; i < grown.points.length; i += 2) {
      let best = Infinity;
      for (let j = 0; j < whole.points.length; j += 2) best = Math.min(best, Math.hypot(grown.points[i]! - whole.points[j]!, grown.points[i + 1]! - whole.points[j + 1]!));
      worst = Math.max(worst, best);
    }
    expect(worst).toBeLessThan(1);
    // The joined lists: one factor and one source index per point, the indices of the whole stroke (rising, ending at its last point).
    const n = grown.points.length / 2;
    expect([grown.body.length, grown.taper.length, grown.src.length]).toEqual([n, n, n]);
    expect(grown.src.every((v, i) => i === 0 || v >= grown.src[i - 1]!)).toBe(true);
    expect([grown.src[0], grown.src.at(-1)]).toEqual([whole.src[0], whole.src.at(-1)]);
  });
});

describe('live layer order', () => {
  it('paints others (unsaved fainter), own stroke, markers, then chrome in screen pixels', async () => {
    const { paintLiveLayer } = await import('./live-layer');
    const d = dc();
    const line = (x: number): BObject => obj(ObjectType.LINE, { points: [x, 0, x, 10] }, `l${x}`);
    paintLiveLayer(
      d,
      {
        others: [{ stroke: line(1), opacity: 1, unsaved: true }],
        own: line(2),
        vertexPreview: null,
        highlighted: [],
        authorTags: [],
        cursors: [],
        lasers: [],
        spots: [],
        pointers: [{ x: 50, y: 50 }],
        drafts: [],
        drag: { objects: [line(3)], matrix: [1, 0, 0, 1, 100, 0] },
        now: 0,
        marquee: { x: 0, y: 0, w: 5, h: 5 },
      },
      { primary: '#3D35C4', accent: '#F59E0B' },
      { view: { x: 0, y: 0, zoom: 1 }, dpr: 1, d: 1, width: 160, height: 90, reducedMotion: false },
    );
    const strokes = d.rec.calls.filter((c) => c.op === 'stroke' || c.op === 'strokeRect');
    expect(strokes[0]!.state.alpha).toBe(0.55);
    expect(strokes.at(-1)!.op).toBe('strokeRect');
    const moves = d.rec.calls.filter((c) => c.op === 'moveTo').map((c) => c.args[0]);
    expect(moves.slice(0, 2)).toEqual([1, 2]);
  });
});
