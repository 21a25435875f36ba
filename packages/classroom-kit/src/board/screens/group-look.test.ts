import { describe, expect, it } from 'vitest';
import { groupColumnOf, pageStripOf } from './group-look';

describe('the group board tool column', () => {
  it.each([
    ['writable', { writable: true, presenting: false, canLaser: false }, 'tools'],
    ['presented, the laser allowed: the laser alone, even for a writer', { writable: true, presenting: true, canLaser: true }, 'laser'],
    ['presented after the group ended, no laser', { writable: false, presenting: true, canLaser: false }, 'none'],
    ['ended, looked back at', { writable: false, presenting: false, canLaser: false }, 'none'],
  ] as const)('%s', (_n, s, want) => expect(groupColumnOf(s)).toBe(want));
});

describe('the group board page strip', () => {
  const pages = ['a', 'b', 'c', 'd'].map((id) => ({ id }));
  it.each([
    ['no pages sent: the board order', [], ['a', 'b', 'c', 'd']],
    ['the sent pages first in their order', ['d', 'b'], ['d', 'b', 'a', 'c']],
    ['a sent page the board does not have is left out', ['x', 'c'], ['c', 'a', 'b', 'd']],
  ])('%s', (_n, sent, want) => expect(pageStripOf(pages, sent).map((p) => p.id)).toEqual(want));
});
