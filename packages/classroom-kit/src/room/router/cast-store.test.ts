import { describe, expect, it } from 'vitest';
import { sessionCastStore } from './cast-store';

function memoryStorage(): Storage {
  const m = new Map<string, string>();
  return {
    get length() { return m.size; },
    clear: () => m.clear(),
    getItem: (k) => m.get(k) ?? null,
    key: (i) => [...m.keys()][i] ?? null,
    removeItem: (k) => void m.delete(k),
    setItem: (k, v) => void m.set(k, v),
  };
}

describe('sessionCastStore', () => {
  const note = { id: 'n1', body: 'Còn 2 phút', at: 5 };
  it('keeps the notes of a session across a reload, under its own key', () => {
    const st = memoryStorage();
    sessionCastStore('s1', () => st).save([note]);
    expect(st.getItem('moravine.groupCasts.s1')).toBe(JSON.stringify([note]));
    expect(sessionCastStore('s1', () => st).load()).toEqual([note]);
    expect(sessionCastStore('s2', () => st).load()).toEqual([]);
  });
  it('removes the key when no note is left', () => {
    const st = memoryStorage();
    const s = sessionCastStore('s1', () => st);
    s.save([note]);
    s.save([]);
    expect(st.getItem('moravine.groupCasts.s1')).toBeNull();
  });
  it.each([
    ['no storage', () => null],
    ['a storage that throws', () => ({ getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('denied'); }, removeItem: () => {} }) as unknown as Storage],
  ])('with %s lives in memory', (_n, storage) => {
    const s = sessionCastStore('s1', storage);
    s.save([note]);
    expect(s.load()).toEqual([note]);
  });
  it('drops malformed entries', () => {
    const st = memoryStorage();
    st.setItem('moravine.groupCasts.s1', JSON.stringify([note, { id: 3 }, 'x']));
    expect(sessionCastStore('s1', () => st).load()).toEqual([note]);
  });
});
