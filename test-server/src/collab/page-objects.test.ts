import { create } from '@bufbuild/protobuf';
import { describe, expect, it } from 'vitest';
import { BoardObjectSchema, ObjectType } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { PageObjects } from './page-objects';

const so = (id: string, zKey: string) => ({ obj: create(BoardObjectSchema, { id, type: ObjectType.STROKE, zKey }), owner: 'u-an' });

type Step = ['set', string, string] | ['delete', string] | ['clear'];

describe('z-keys taken on a page', () => {
  it.each<[string, Step[], [key: string, self: string, taken: boolean][]]>([
    ['an empty page', [], [['a', 'x', false]]],
    ['a key held by another', [['set', 'o1', 'a']], [['a', 'x', true], ['b', 'x', false]]],
    ['a key held only by the asker itself', [['set', 'o1', 'a']], [['a', 'o1', false]]],
    ['a key held by the asker and another', [['set', 'o1', 'a'], ['set', 'o2', 'a']], [['a', 'o1', true]]],
    ['a key given up by a reorder', [['set', 'o1', 'a'], ['set', 'o1', 'b']], [['a', 'x', false], ['b', 'x', true]]],
    ['a deleted holder', [['set', 'o1', 'a'], ['set', 'o2', 'a'], ['delete', 'o1']], [['a', 'x', true], ['a', 'o2', false]]],
    ['a delete of an id never there', [['set', 'o1', 'a'], ['delete', 'nope']], [['a', 'x', true]]],
    ['a cleared page', [['set', 'o1', 'a'], ['clear']], [['a', 'x', false]]],
  ])('%s', (_name, steps, asks) => {
    const page = new PageObjects();
    for (const s of steps) {
      if (s[0] === 'set') page.set(s[1], so(s[1], s[2]));
      else if (s[0] === 'delete') page.delete(s[1]);
      else page.clear();
    }
    expect(asks.map(([key, self]) => page.keyTaken(key, self))).toEqual(asks.map((a) => a[2]));
  });

  it('agrees with a walk over the page through a long run of adds, moves and deletes', () => {
    const page = new PageObjects();
    let seed = 7;
    const rnd = (n: number) => ((seed = (seed * 1103515245 + 12345) % 2 ** 31) % n);
    const walk = (key: string, self: string) => [...page].some(([id, o]) => id !== self && o.obj.zKey === key);
    for (let i = 0; i < 2000; i++) {
      const id = `o${rnd(40)}`;
      if (rnd(4) === 0) page.delete(id);
      else page.set(id, so(id, `k${rnd(12)}`));
      const key = `k${rnd(12)}`;
      const self = `o${rnd(40)}`;
      expect(page.keyTaken(key, self), `step ${i}`).toBe(walk(key, self));
    }
  });
});
