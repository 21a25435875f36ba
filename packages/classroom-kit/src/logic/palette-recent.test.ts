import { describe, expect, it } from 'vitest';
import { readRecent, recentKey, recordRecent, withRecent } from './palette-recent';

function memory(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
  };
}

describe('recent palette commands', () => {
  it('keeps at most 5 ids, newest first, no duplicates, per scope', () => {
    const store = memory();
    for (const id of ['a', 'b', 'c', 'd', 'e', 'f', 'c']) recordRecent('hs', { id, label: id }, store);
    expect(readRecent('hs', store)).toEqual(['c', 'f', 'e', 'd', 'b']);
    expect(store.data.get('moravine.palette.recent.hs')).toBe('["c","f","e","d","b"]');
    expect(readRecent('gv', store)).toEqual([]);
    expect(recentKey('gv')).toBe('moravine.palette.recent.gv');
  });

  it('never records a danger or no-recent item', () => {
    const store = memory();
    recordRecent('hs', { id: 'mic', label: 'Bật mic' }, store);
    expect(recordRecent('hs', { id: 'leave', label: 'Rời lớp…', danger: true }, store)).toEqual(['mic']);
    recordRecent('hs', { id: 'qc', label: 'Trả lời', noRecent: true }, store);
    expect(readRecent('hs', store)).toEqual(['mic']);
  });

  it.each([
    ['not JSON', '{oops'],
    ['not a list', '{"a":1}'],
  ])('reads storage holding %s as empty', (_, raw) => {
    expect(readRecent('hs', memory({ 'moravine.palette.recent.hs': raw }))).toEqual([]);
  });

  it('drops what is not an id and cuts a long stored list', () => {
    const store = memory({ 'moravine.palette.recent.hs': '["a",2,null,"b","a","c","d","e","f","g"]' });
    expect(readRecent('hs', store)).toEqual(['a', 'b', 'c', 'd', 'e']);
  });

  it('survives storage that throws on read and on write', () => {
    const broken = {
      getItem: () => {
        throw new Error('SecurityError');
      },
      setItem: () => {
        throw new Error('QuotaExceededError');
      },
    };
    expect(readRecent('hs', broken)).toEqual([]);
    expect(recordRecent('hs', { id: 'mic', label: 'Bật mic' }, broken)).toEqual(['mic']);
    expect(readRecent('hs', null)).toEqual([]);
  });

  it('withRecent moves an existing id to the front', () => {
    expect(withRecent(['a', 'b', 'c'], 'c')).toEqual(['c', 'a', 'b']);
  });
});
