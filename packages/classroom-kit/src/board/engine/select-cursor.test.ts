// The cursor over a frame's handles and which handles a frame has.

import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import type { XfHandle } from '../core/records';
import type { BObject } from '../model/types';
import { cursorOf, handleKinds } from './select-gesture';

const deg = (d: number) => (d * Math.PI) / 180;

describe('handle cursors', () => {
  it.each<[XfHandle, number, string]>([
    ['move', 0, 'move'],
    ['rotate', deg(30), 'grab'],
    ['e', 0, 'ew-resize'],
    ['se', 0, 'nwse-resize'],
    ['s', 0, 'ns-resize'],
    ['sw', 0, 'nesw-resize'],
    ['w', 0, 'ew-resize'],
    ['n', 0, 'ns-resize'],
    ['ne', 0, 'nesw-resize'],
    ['e', deg(90), 'ns-resize'],
    ['e', deg(40), 'nwse-resize'],
    ['n', deg(-45), 'nwse-resize'],
    ['se', deg(350), 'nwse-resize'],
    ['none', 0, 'default'],
  ])('%s on a frame turned %f rad: %s', (handle, rot, want) => {
    expect(cursorOf(handle, rot)).toBe(want);
  });
});

describe('handle kinds', () => {
  const of = (type: ObjectType): BObject => ({ id: 'x', type, groupId: '', zKey: 'a', props: { points: [] } });
  it.each<[string, BObject[], { corners: boolean; edges: boolean; rotate: boolean }]>([
    ['nothing movable', [], { corners: false, edges: false, rotate: false }],
    ['several', [of(ObjectType.RECT), of(ObjectType.STROKE)], { corners: true, edges: false, rotate: true }],
    ['one rectangle', [of(ObjectType.RECT)], { corners: true, edges: true, rotate: true }],
    ['one image', [of(ObjectType.IMAGE)], { corners: true, edges: false, rotate: true }],
    ['one text box', [of(ObjectType.TEXT)], { corners: true, edges: false, rotate: true }],
  ])('%s', (_n, objs, want) => {
    expect(handleKinds(objs)).toEqual(want);
  });
});
