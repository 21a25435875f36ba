import { describe, expect, it } from 'vitest';
import { RECENT_SCHOOLS_KEY, recentSchools, rememberRecentSchool, type RecentStorage } from './school-recent';

function memory(initial?: string): RecentStorage & { data: Map<string, string> } {
  const data = new Map<string, string>();
  if (initial !== undefined) data.set(RECENT_SCHOOLS_KEY, initial);
  return { data, getItem: (k) => data.get(k) ?? null, setItem: (k, v) => void data.set(k, v) };
}

describe('recent schools', () => {
  it('keeps at most three, newest first, one entry per code', () => {
    const s = memory();
    rememberRecentSchool('a', 'A', null, s);
    rememberRecentSchool('b', 'B', '/logo/b.png', s);
    rememberRecentSchool('c', 'C', null, s);
    rememberRecentSchool('a', 'A mới', null, s);
    rememberRecentSchool('d', 'D', null, s);
    expect(recentSchools(s).map((r) => [r.code, r.name])).toEqual([
      ['d', 'D'],
      ['a', 'A mới'],
      ['c', 'C'],
    ]);
  });

  it.each([null, '', '   '])('does not remember a school named %j', (name) => {
    const s = memory();
    rememberRecentSchool('a', name, null, s);
    expect(s.data.size).toBe(0);
  });

  it.each([
    ['not JSON', '{'],
    ['not a list', '{"code":"a"}'],
    ['entries of the wrong shape', '[{"code":1,"name":"x"},{"code":"b","name":"B","logoUrl":null},null]'],
  ])('reads a damaged store (%s) without failing', (_what, raw) => {
    const got = recentSchools(memory(raw));
    expect(got.every((r) => typeof r.code === 'string' && r.name !== '')).toBe(true);
  });

  it('a storage that throws loses only the shortcut', () => {
    const broken: RecentStorage = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('full');
      },
    };
    expect(recentSchools(broken)).toEqual([]);
    expect(rememberRecentSchool('a', 'A', null, broken)).toEqual([{ code: 'a', name: 'A', logoUrl: null }]);
  });
});
