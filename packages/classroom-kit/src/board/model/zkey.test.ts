import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { byZ, keysAbove, keysBelow, newPage, nextZKey, ordered, type BObject, type PageState } from '../model';

const obj = (id: string, zKey: string): BObject => ({ id, type: ObjectType.STROKE, groupId: '', zKey, props: { points: [] } });

function pageWith(...keys: string[]): PageState {
  const p = newPage();
  keys.forEach((k, i) => p.objects.set(`o${i}`, obj(`o${i}`, k)));
  return p;
}

const increasing = (keys: string[]): boolean => keys.every((k, i) => i === 0 || keys[i - 1]! < k);

describe('byZ', () => {
  it.each<[string, BObject, BObject, number]>([
    // Code units: every capital sorts before every lower-case letter, unlike a locale.
    ['ordinal, not locale', obj('a', 'Z'), obj('b', 'a'), -1],
    ['a prefix first', obj('a', 'k1'), obj('b', 'k1z'), -1],
    ['digits before letters', obj('a', 'k9'), obj('b', 'ka'), -1],
    ['equal keys by id', obj('b', 'k'), obj('a', 'k'), 1],
    ['ids by code units too', obj('B', 'k'), obj('a', 'k'), -1],
    ['same key, same id', obj('a', 'k'), obj('a', 'k'), 0],
  ])('%s', (_name, a, b, want) => {
    expect(Math.sign(byZ(a, b))).toBe(want);
    expect(Math.sign(byZ(b, a))).toBe(0 - want);
  });

  it('orders a page bottom first', () => {
    const p = pageWith('b', 'B', 'a0', 'a');
    expect(ordered(p).map((o) => o.zKey)).toEqual(['B', 'a', 'a0', 'b']);
  });
});

describe('nextZKey', () => {
  it.each([
    // 36^8 ms: a one and eight zeros.
    [2_821_109_907_456, '100000000'],
    [35, '00000000z'],
    [0, '000000000'],
    [-5, '000000000'],
  ])('time %i is %s, then two counter digits', (now, time) => {
    const k = nextZKey(null, now);
    expect(k).toHaveLength(11);
    expect(k.slice(0, 9)).toBe(time);
    expect(k.slice(9)).toMatch(/^[0-9a-z]{2}$/);
  });

  it('rises within one millisecond', () => {
    const a = nextZKey(undefined, 1000);
    const b = nextZKey(undefined, 1000);
    expect(a < b).toBe(true);
  });

  it('rises with time whatever the counter', () => {
    const keys = Array.from({ length: 1500 }, (_, i) => nextZKey(null, 2_000_000 + i));
    expect(increasing(keys)).toBe(true);
  });

  it.each([
    ['eleven z', ['zzzzzzzzzzz'], 'zzzzzzzzzzzz'],
    ['a chain in rising order', ['5', '5z', '5zz'], '5zzz'],
    ['a chain in falling order', ['5zz', '5z', '5'], '5zzz'],
  ])('goes above a page holding %s', (_name, keys, want) => {
    expect(nextZKey(pageWith(...keys), 1000)).toBe(want);
  });

  it('is above every key of a page of older keys', () => {
    const p = pageWith('00000000001', '0000000000z', '00000000100');
    const k = nextZKey(p, 5000);
    expect([...p.objects.values()].every((o) => o.zKey < k)).toBe(true);
    expect(k).toHaveLength(11);
  });
});

describe('keysAbove', () => {
  it('gives increasing keys in one millisecond, across the counter wrap', () => {
    const p = pageWith('00000000001');
    const keys = keysAbove(p, 1300, 1000);
    expect(keys).toHaveLength(1300);
    expect(increasing(keys)).toBe(true);
    expect(keys[0]! > '00000000001').toBe(true);
  });

  it('appends "1" when the page top wins every time', () => {
    expect(keysAbove(pageWith('zzz'), 3, 1000)).toEqual(['zzzz', 'zzzz1', 'zzzz11']);
  });

  it('gives nothing for none', () => {
    expect(keysAbove(null, 0)).toEqual([]);
  });
});

describe('keysBelow', () => {
  it.each<[string, string[], number, string[]]>([
    ['a zero followed by letters', ['0abc', '0m0000000'], 2, ['0001', '0002']],
    ['no leading zero', ['k1', 'm'], 2, ['001', '002']],
    ['two leading zeros', ['00x'], 1, ['00001']],
    ['36 keys still two digits', ['5'], 36, Array.from({ length: 36 }, (_, i) => '0' + (i + 1).toString(36).padStart(2, '0'))],
    // Only shorter zero strings sort before an all-zero key.
    ['an all-zero key with room', ['000'], 2, ['0', '00']],
    ['an all-zero key without room goes just above it', ['0'], 2, ['0001', '0002']],
  ])('%s', (_name, pageKeys, n, want) => {
    expect(keysBelow(pageWith(...pageKeys), n)).toEqual(want);
  });

  it.each([
    [1295, 2],
    [1296, 3],
  ])('%i keys are %i digits wide', (n, width) => {
    const keys = keysBelow(pageWith('0abc'), n);
    expect(keys.map((k) => k.length - 2)).toEqual(Array<number>(n).fill(width));
    expect(increasing(keys)).toBe(true);
    expect(keys.every((k) => k < '0abc')).toBe(true);
  });

  it('sorts below every key of the page', () => {
    const p = pageWith('00000000001', '0m5xkq3r200', '0000000000z');
    const keys = keysBelow(p, 5);
    expect(increasing(keys)).toBe(true);
    expect(keys.every((k) => [...p.objects.values()].every((o) => k < o.zKey))).toBe(true);
  });

  it('is keysAbove on an empty page', () => {
    const keys = keysBelow(newPage(), 2, 1000);
    expect(keys).toHaveLength(2);
    expect(keys.every((k) => k.startsWith('0000000rs'))).toBe(true);
  });
});
