import { describe, expect, it } from 'vitest';
import { createLangStack } from './lang-stack';

function doc(initial: string | null) {
  const target = {
    value: initial,
    writes: 0,
    read: () => target.value,
    write: (lang: string | null) => {
      target.value = lang;
      target.writes++;
    },
  };
  return target;
}

describe('createLangStack', () => {
  it('shows the one screen and restores what was there', () => {
    const d = doc('vi');
    const s = createLangStack(d);
    const h = s.push('en', 1);
    expect(d.value).toBe('en');
    s.remove(h);
    expect(d.value).toBe('vi');
  });

  it('restores a missing attribute as missing', () => {
    const d = doc(null);
    const s = createLangStack(d);
    s.remove(s.push('en', 1));
    expect(d.value).toBeNull();
  });

  // [pushes as [lang, depth], handles removed by push index, expected lang after]
  it.each<[string, [string, number][], number[], string]>([
    ['nested: inner wins', [['en', 1], ['vi', 2]], [], 'vi'],
    ['nested, inner mounted first: inner still wins', [['vi', 2], ['en', 1]], [], 'vi'],
    ['nested, inner gone: outer again', [['en', 1], ['vi', 2]], [1], 'en'],
    ['nested, outer gone first: inner stays', [['en', 1], ['vi', 2]], [0], 'vi'],
    ['nested, both gone out of order: the value from before', [['en', 1], ['en', 2]], [0, 1], 'fr'],
    ['siblings: the latest wins', [['en', 1], ['vi', 1]], [], 'vi'],
    ['siblings, latest gone: the earlier', [['en', 1], ['vi', 1]], [1], 'en'],
    ['siblings, earlier gone: the latest stays', [['en', 1], ['vi', 1]], [0], 'vi'],
  ])('%s', (_, pushes, removed, expected) => {
    const d = doc('fr');
    const s = createLangStack(d);
    const handles = pushes.map(([lang, depth]) => s.push(lang, depth));
    for (const i of removed) s.remove(handles[i]!);
    expect(d.value).toBe(expected);
  });

  it('changes the shown language only through the winning entry', () => {
    const d = doc('vi');
    const s = createLangStack(d);
    const outer = s.push('vi', 1);
    const inner = s.push('en', 2);
    s.set(outer, 'en');
    s.set(outer, 'vi');
    expect(d.value).toBe('en');
    s.set(inner, 'vi');
    expect(d.value).toBe('vi');
    s.remove(inner);
    s.set(outer, 'en');
    expect(d.value).toBe('en');
  });

  it('takes the value from before afresh once empty', () => {
    const d = doc('vi');
    const s = createLangStack(d);
    s.remove(s.push('en', 1));
    d.value = 'de';
    const h = s.push('en', 1);
    s.remove(h);
    expect(d.value).toBe('de');
  });

  it('ignores a handle removed twice or never given', () => {
    const d = doc('vi');
    const s = createLangStack(d);
    const a = s.push('en', 1);
    const b = s.push('en', 1);
    s.remove(a);
    s.remove(a);
    s.remove(999);
    s.set(a, 'vi');
    expect(d.value).toBe('en');
    s.remove(b);
    expect(d.value).toBe('vi');
  });

  it('writes only when the value changes', () => {
    const d = doc('vi');
    const s = createLangStack(d);
    const a = s.push('en', 1);
    s.push('en', 2);
    s.set(a, 'en');
    expect(d.writes).toBe(1);
  });
});
