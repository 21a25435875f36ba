// Groups, snap targets and paste copies over small pages.

import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { newPage, type BObject } from '../model/types';
import { expandGroups, snapTargets } from './groups';
import { clonesForPaste } from './paste';

const s = (id: string, zKey: string, groupId = '', x = 0): BObject => ({ id, type: ObjectType.STROKE, groupId, zKey, props: { points: [x, 0, x + 10, 10], size: 2 } });

function pageOf(...objs: BObject[]) {
  const p = newPage();
  for (const o of objs) p.objects.set(o.id, o);
  return p;
}

describe('groups', () => {
  const page = pageOf(s('a', 'k3', 'G'), s('b', 'k1', 'G'), s('c', 'k2'), s('d', 'k4', 'H'));

  it.each<[string[], string[]]>([
    [['a'], ['b', 'a']],
    [['c'], ['c']],
    [['c', 'd'], ['c', 'd']],
    [['d', 'b'], ['b', 'a', 'd']],
    [['gone'], []],
  ])('%j expands to %j in z order', (ids, want) => {
    expect(expandGroups(page, ids)).toEqual(want);
  });
});

describe('snap targets', () => {
  it('the nearest visible objects not excluded, at most cap of them', () => {
    const page = pageOf(s('near', 'a', '', 100), s('far', 'b', '', 600), s('hidden', 'c', '', 5000), s('self', 'd', '', 100));
    const t = snapTargets(page, new Set(['self']), { x: 0, y: 0, w: 1600, h: 900 }, { x: 100, y: 0 }, 1);
    // Left, centre and right of the stroke's bounds (half its width and 2 of margin).
    expect(t.xs).toEqual([97, 105, 113]);
    expect(snapTargets(page, new Set(['self']), { x: 0, y: 0, w: 1600, h: 900 }, { x: 100, y: 0 }).xs).toHaveLength(6);
  });
});

describe('paste copies', () => {
  it('new ids and keys above everything in the originals order, a new group per group, shifted, unpinned', () => {
    const page = pageOf(s('a', 'k2', 'G'), s('b', 'k1', 'G'), { ...s('c', 'k3'), props: { points: [0, 0], locked: true, box: { x: 1, y: 2, w: 3, h: 4 } } });
    let n = 0;
    const copies = clonesForPaste(page, [...page.objects.values()], 16, 32, () => `n${n++}`, 1_700_000_000_000);
    expect(copies.map((c) => c.props.points.slice(0, 2))).toEqual([
      [16, 32],
      [16, 32],
      [16, 32],
    ]);
    expect(copies[0]!.groupId).toBe(copies[1]!.groupId);
    expect(copies[0]!.groupId).not.toBe('G');
    expect(copies[2]!.groupId).toBe('');
    expect(copies[2]!.props.box).toEqual({ x: 17, y: 34, w: 3, h: 4 });
    expect(copies[2]!.props.locked).toBeUndefined();
    const keys = copies.map((c) => c.zKey);
    expect([...keys].sort()).toEqual(keys);
    expect(keys[0]! > 'k3').toBe(true);
    expect(new Set(copies.map((c) => c.id)).size).toBe(3);
  });
});
