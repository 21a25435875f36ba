import { describe, expect, it } from 'vitest';
import { pushRecent, RECENT_MAX, recentIds, recentItems } from './recent';

function memory(refuse = false) {
  const m = new Map<string, string>();
  return {
    m,
    getItem: (k: string) => m.get(k) ?? null,
    setItem: (k: string, v: string) => {
      if (refuse) throw new Error('quota');
      m.set(k, v);
    },
  };
}

describe('recent palette items', () => {
  it('keeps the newest first without duplicates, at most six, per grade and family', () => {
    const s = memory();
    for (const id of ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'c']) pushRecent(4, 'MATH', id, s);
    expect(recentIds(4, 'MATH', s)).toEqual(['c', 'g', 'f', 'e', 'd', 'b']);
    expect(recentIds(4, 'MATH', s)).toHaveLength(RECENT_MAX);
    expect(recentIds(5, 'MATH', s)).toEqual([]);
    expect([...s.m.keys()]).toEqual(['moravine.mathRecent.4.MATH']);
  });

  it.each([
    ['not JSON', '{'],
    ['not a list', '{"a":1}'],
  ])('reads nothing from a stored value that is %s', (_, raw) => {
    const s = memory();
    s.m.set('moravine.mathRecent.2.MATH', raw);
    expect(recentIds(2, 'MATH', s)).toEqual([]);
  });

  it('drops stored entries that are not ids', () => {
    const s = memory();
    s.m.set('moravine.mathRecent.2.MATH', '["x", 3, null, "y"]');
    expect(recentIds(2, 'MATH', s)).toEqual(['x', 'y']);
  });

  it('a refused write still answers the list', () => expect(pushRecent(2, 'MATH', 'x', memory(true))).toEqual(['x']));

  it('finds the items in order and drops unknown ids', () =>
    expect(recentItems(['b', 'zz', 'a'], [{ id: 'a' }, { id: 'b' }])).toEqual([{ id: 'b' }, { id: 'a' }]));
});
