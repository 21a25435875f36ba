import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import type { BProps } from '../model/types';
import { CHALK_INK_FALLBACK, INK_FALLBACK } from '../render/colors';
import { toGpuLive, toGpuObject, type ObjectEnv } from './objects';
import { rgba8, UNKNOWN_INK } from './protocol';

const env: ObjectEnv = { palette: INK_FALLBACK, chalk: false };
const run = (text: string, extra: object = {}) => ({ text, color: 'black', fontSize: 24, bold: false, italic: false, ...extra });

describe('objects for the worker', () => {
  it.each<[string, ObjectType, Partial<BProps>, ObjectEnv, object]>([
    ['ink token colour', ObjectType.STROKE, { color: 'blue' }, env, { css: INK_FALLBACK.blue, color: rgba8(INK_FALLBACK.blue), size: 4 }],
    ['unknown token', ObjectType.STROKE, { color: 'nope', size: 9 }, env, { css: UNKNOWN_INK, size: 9 }],
    ['chalk palette and highlight over', ObjectType.HIGHLIGHT, { color: 'blue' }, { palette: CHALK_INK_FALLBACK, chalk: true }, { css: CHALK_INK_FALLBACK.blue, over: true }],
    ['rotation in radians', ObjectType.RECT, { box: { x: 1, y: 2, w: 3, h: 4 }, rotation: 18000, dashed: true }, env, { box: [1, 2, 3, 4], dash: true }],
    ['one plain run sends no runs', ObjectType.TEXT, { text: 'a', runs: [run('a')] }, env, { text: 'a' }],
  ])('%s', (_n, type, props, e, want) => {
    const o = toGpuObject(7, { type, props: { points: [0, 0, 5, 5], ...props } }, e);
    expect(o).toMatchObject({ h: 7, ...want });
    if (props.rotation) expect(o.rot).toBeCloseTo(Math.PI);
    if (type === ObjectType.TEXT) expect(o.runs).toBeUndefined();
  });

  it('sends the width bytes of a pressure-style stroke as a copy', () => {
    const ink = new Uint8Array([1, 2]);
    const o = toGpuObject(1, { type: ObjectType.STROKE, props: { points: [0, 0, 1, 1], brush: 2, ink } }, env);
    expect([...o.ink!]).toEqual([1, 2]);
    expect(o.ink).not.toBe(ink);
  });

  it('lays out each distinct formula run once and leaves out one that cannot be laid out', () => {
    const asked: string[] = [];
    const math: ObjectEnv['math'] = (latex, fs, bold) => (asked.push(`${fs}|${bold ? 1 : 0}|${latex}`), latex === 'bad' ? undefined : { w: 1000, ascent: 700, descent: 200, items: [] });
    const runs = [run('x', { math: 'x^2' }), run(' and '), run('x', { math: 'x^2' }), run('?', { math: 'bad' })];
    const o = toGpuObject(1, { type: ObjectType.TEXT, props: { points: [0, 0], text: 'x and x?', runs } }, { ...env, math });
    expect(asked).toEqual(['24|0|x^2', '24|0|bad']);
    expect(o.math?.map((m) => m.latex)).toEqual(['x^2']);
    expect(o.runs).toHaveLength(4);
  });

  it('live strokes carry only kinds the worker meshes', () => {
    expect(toGpuLive(3, { type: ObjectType.TEXT, props: { points: [0, 0] } }, 1, env)).toBeNull();
    expect(toGpuLive(3, { type: ObjectType.LINE, props: { points: [0, 0, 4, 4], color: 'red' } }, 0.5, env)).toMatchObject({ h: 3, alpha: 0.5, color: rgba8(INK_FALLBACK.red) });
  });
});
