import { describe, expect, it } from 'vitest';
import { newPage } from '../model';
import { increasing, pageWith } from '../model/zkey-fixtures';
import { keysAbove, keysBelow } from '../select';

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
    // A bare "0" prefix would sort after "-k".
    ['a character below "0" kept in the prefix', ['-k', 'm'], 1, ['-001']],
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
