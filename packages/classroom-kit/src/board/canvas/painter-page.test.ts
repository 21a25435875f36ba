import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import type { DrawLayer, DrawListener } from '../engine/types';
import { newPage, type BObject } from '../model/types';
import { CHALK_INK_FALLBACK, INK_FALLBACK } from '../render/colors';
import { recordingContext, type Recording } from '../render/record-ctx';
import { CanvasPainter } from './painter';

// What the painter hands the renderer for the viewed page: the page's inks
// for objects that arrive between full repaints (an appended one on the
// static layer, the own and others' live strokes on the live layer), and
// the loading label of image frames.

function layer(rec: Recording) {
  return { width: 0, height: 0, style: { width: '', height: '', transform: '' }, getContext: () => rec.ctx } as unknown as HTMLCanvasElement;
}

const obj = (id: string, type: ObjectType, color = 'black'): BObject => ({ id, type, groupId: '', zKey: id, props: { points: [10, 10, 200, 40], size: 4, color } });

function setup(background: 'chalk_black' | 'plain', loadingLabel?: string, more: object = {}, transparent = false) {
  const page = newPage();
  page.background = background;
  page.objects.set('img', { id: 'img', type: ObjectType.IMAGE, groupId: '', zKey: 'a', props: { points: [], box: { x: 0, y: 0, w: 100, h: 50 }, assetId: 'a1' } });
  const listeners = new Set<DrawListener>();
  const frames: (() => void)[] = [];
  const stat = recordingContext();
  const live = recordingContext();
  const engine = {
    getState: () => ({ viewPageId: 'p1' }),
    page: () => page,
    subscribeDraw: (cb: DrawListener) => (listeners.add(cb), () => void listeners.delete(cb)),
    ownStroke: () => obj('own', ObjectType.HIGHLIGHT, 'blue') as never,
    live: new Map([['u-b', { ...obj('other', ObjectType.LINE, 'red') }]]) as never,
    imageLookup: () => null,
    ...more,
  };
  const painter = new CanvasPainter(engine, { stat: layer(stat), live: layer(live) }, {
    requestFrame: (fn) => frames.push(fn),
    cancelFrame: () => {},
    now: () => 0,
    dpr: () => 1,
    reducedMotion: () => false,
  }, { cacheCanvas: null, loadingLabel, transparent });
  painter.resize({ width: 800, height: 450, cssWidth: 800, cssHeight: 450, dx: 0, dy: 0 });
  painter.start();
  frames.splice(0).forEach((f) => f());
  const first = stat.calls.filter((c) => c.op === 'fillText').map((c) => c.args[0]);
  const surfaces = stat.calls.filter((c) => c.op === 'fillRect').length;
  stat.calls.length = 0;
  live.calls.length = 0;
  const emit = (l: DrawLayer, o?: BObject) => listeners.forEach((cb) => cb(l, o));
  emit('append', obj('new-hl', ObjectType.HIGHLIGHT, 'yellow'));
  emit('append', obj('new-line', ObjectType.LINE, 'black'));
  emit('live');
  frames.splice(0).forEach((f) => f());
  return { stat, live, painter, first, surfaces, runFrames: () => frames.splice(0).forEach((f) => f()) };
}

const strokes = (r: Recording) => r.calls.filter((c) => c.op === 'stroke').map((c) => ({ ink: c.state.stroke, comp: c.state.comp }));

describe('objects painted between repaints take the page’s inks', () => {
  it.each([
    ['chalk_black', CHALK_INK_FALLBACK, 'source-over'],
    ['plain', INK_FALLBACK, 'multiply'],
  ] as const)('on a %s page', (bg, inks, hlComp) => {
    const { stat, live } = setup(bg);
    expect(strokes(stat)).toEqual([
      { ink: inks.yellow, comp: hlComp },
      { ink: inks.black, comp: 'source-over' },
    ]);
    // Others' strokes first, then the own one.
    expect(strokes(live)).toEqual([
      { ink: inks.red, comp: 'source-over' },
      { ink: inks.blue, comp: hlComp },
    ]);
  });
});

describe('image frames still loading', () => {
  it('carry the label the screen gives, and a new label repaints them', () => {
    const s = setup('plain', 'Uploading image…');
    expect(s.first).toEqual(['Uploading image…']);
    s.painter.setLoadingLabel('Đang tải ảnh…');
    s.runFrames();
    expect(s.stat.calls.filter((c) => c.op === 'fillText').map((c) => c.args[0])).toEqual(['Đang tải ảnh…']);
  });
});

describe('live cursors', () => {
  it('of a group board are name-tagged in the primary colour on the live layer', () => {
    const s = setup('plain', undefined, { liveCursors: () => [{ x: 300, y: 200, name: 'Bình' }] });
    const tag = s.live.calls.find((c) => c.op === 'fillText' && c.args[0] === 'Bình');
    expect(tag).toBeDefined();
    const pill = s.live.calls.filter((c) => c.op === 'fill' && c.state.fill === '#3D35C4');
    expect(pill.length).toBeGreaterThan(0);
  });
});

describe('a transparent board', () => {
  it.each([
    [false, 1],
    [true, 0],
  ])('transparent %s: the chalk surface is painted %d times', (transparent, n) => {
    expect(setup('chalk_black', undefined, {}, transparent).surfaces).toBe(n);
  });
});
