import { describe, expect, it } from 'vitest';
import { missingEntries, type TextTree } from './merge';

describe('missingEntries', () => {
  it.each<[string, TextTree | undefined, TextTree, TextTree | null]>([
    ['everything into nothing', undefined, { a: 'A', b: { c: 'C' } }, { a: 'A', b: { c: 'C' } }],
    ['nothing when all is there', { a: 'A', b: { c: 'C' } }, { a: 'A', b: { c: 'C' } }, null],
    ['never a text that is there', { a: 'mine' }, { a: 'theirs', b: 'B' }, { b: 'B' }],
    ['the missing leaves of a shared branch', { b: { c: 'mine' } }, { b: { c: 'C', d: 'D' } }, { b: { d: 'D' } }],
    ['nothing over a text where a branch comes', { b: 'mine' }, { b: { c: 'C' } }, null],
    ['nothing over a branch where a text comes', { b: { c: 'C' } }, { b: 'B' }, null],
    ['a list as one value', { dow: ['x'] }, { dow: ['a', 'b'] }, null],
    ['an empty text counts as there', { a: '' }, { a: 'A' }, null],
  ])('adds %s', (_, into, from, expected) => {
    expect(missingEntries(into, from)).toEqual(expected);
  });

  it('leaves both inputs as they were', () => {
    const into = { b: { c: 'mine' } };
    const from = { b: { c: 'C', d: 'D' } };
    missingEntries(into, from);
    expect(into).toEqual({ b: { c: 'mine' } });
    expect(from).toEqual({ b: { c: 'C', d: 'D' } });
  });
});
