import { describe, expect, it } from 'vitest';
import { byZ, nextZKey, ordered, type BObject } from '../model';
import { increasing, obj, pageWith } from './zkey-fixtures';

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
