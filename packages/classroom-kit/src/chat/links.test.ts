import { describe, expect, it } from 'vitest';
import { splitLinks } from './links';

describe('splitLinks', () => {
  // [text, parts as "text" or "text→href"]
  const cases: [string, string[]][] = [
    ['xem https://vd.edu.vn/bai?x=1 nhé', ['xem ', 'https://vd.edu.vn/bai?x=1→https://vd.edu.vn/bai?x=1', ' nhé']],
    ['(xem www.truong.vn).', ['(xem ', 'www.truong.vn→https://www.truong.vn', ').']],
    ['http://a.vn/x_(1)', ['http://a.vn/x_(1)→http://a.vn/x_(1)']],
    ['link: https://a.vn/b?!…', ['link: ', 'https://a.vn/b→https://a.vn/b', '?!…']],
    ['“https://a.vn”', ['“', 'https://a.vn→https://a.vn', '”']],
    ['<https://a.vn>', ['<', 'https://a.vn→https://a.vn', '>']],
    ['abcwww.a.vn', ['abcwww.a.vn']],
    ['mail@www.a.vn', ['mail@www.a.vn']],
    ['x/https://a.vn', ['x/https://a.vn']],
    ['https://localhost/bai', ['https://localhost/bai']],
    ['https://a..vn', ['https://a..vn']],
    ['https://', ['https://']],
    ['www.', ['www.']],
    ['https://bài.vn:8080/x#y', ['https://bài.vn:8080/x#y→https://bài.vn:8080/x#y']],
    ['a"https://a.vn"b', ['a"', 'https://a.vn→https://a.vn', '"b']],
  ];
  it.each(cases)('%s', (text, want) => {
    const got = splitLinks(text).map((p) => (p.href ? `${p.text}→${p.href}` : p.text));
    expect(got).toEqual(want);
    expect(splitLinks(text).map((p) => p.text).join('')).toBe(text);
  });
});
