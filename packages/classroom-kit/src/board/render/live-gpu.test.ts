// With the GPU drawing the page, the live layer leaves it the strokes and
// the drag preview and still draws every marker on top.

import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import type { BObject } from '../model/types';
import { CHALK_INK_FALLBACK, INK_FALLBACK } from './colors';
import type { DrawContext } from './context';
import { paintLiveLayer, type LiveItems } from './live-layer';
import { recordingContext } from './record-ctx';

const line = (id: string): BObject => ({ id, type: ObjectType.LINE, groupId: '', zKey: 'a', props: { points: [10, 10, 200, 100], size: 4, color: 'blue' } });
const text = (id: string): BObject => ({ id, type: ObjectType.TEXT, groupId: '', zKey: 'a', props: { points: [100, 100], text: 'Xin chào', fontSize: 24, color: 'black' } });
const none: LiveItems = { others: [], own: null, vertexPreview: null, highlighted: [], authorTags: [], cursors: [], lasers: [], spots: [], pointers: [], drafts: [], drag: null, now: 1000 };

const DRAWS = new Set(['stroke', 'fill', 'fillText', 'strokeRect', 'fillRect', 'strokeText', 'drawImage']);

function draws(items: Partial<LiveItems>, gpu: boolean): number {
  const rec = recordingContext();
  const dc: DrawContext = { ctx: rec.ctx, scale: 0.5, palette: INK_FALLBACK, chalkPalette: CHALK_INK_FALLBACK, images: () => null, math: null };
  paintLiveLayer(dc, { ...none, ...items }, { primary: '#3D35C4', accent: '#F59E0B' }, { view: { x: 0, y: 0, zoom: 1 }, dpr: 1, d: 1, width: 800, height: 450, reducedMotion: false }, gpu);
  return rec.calls.filter((c) => DRAWS.has(c.op)).length;
}

describe('the live layer beside the GPU', () => {
  it.each<[string, Partial<LiveItems>]>([
    ['highlighted objects', { highlighted: [line('h')] }],
    ['author tags', { authorTags: [{ x: 50, y: 50, name: 'Lan', opacity: 1 }] }],
    ['name tags of cursors', { cursors: [{ x: 50, y: 50, name: 'Minh' }] }],
    ['lasers', { lasers: [{ points: [{ x: 10, y: 10, time: 990 }, { x: 90, y: 40, time: 999 }], name: 'Cô Hoa' }] }],
    ['spotlights', { spots: [{ x: 400, y: 300, at: 900 }] }],
    ['pointers', { pointers: [{ x: 300, y: 200, name: 'Cô Hoa' }] }],
    ['text drafts with their typing tag', { drafts: [{ text: text('d'), name: 'Lan', ended: false }] }],
  ])('still draws %s', (_n, items) => {
    expect(draws(items, true)).toBeGreaterThan(0);
    expect(draws(items, true)).toBe(draws(items, false));
  });

  it.each<[string, Partial<LiveItems>]>([
    ['others strokes', { others: [{ stroke: line('o'), opacity: 1, unsaved: false }] }],
    ['the own stroke', { own: line('s') }],
    ['a dragged vertex', { vertexPreview: line('v') }],
    ['the drag preview', { drag: { objects: [line('x')], matrix: [1, 0, 0, 1, 5, 5] } }],
  ])('leaves %s to the GPU', (_n, items) => {
    expect(draws(items, false)).toBeGreaterThan(0);
    expect(draws(items, true)).toBe(0);
  });
});
