import { describe, expect, it } from 'vitest';
import type { BoardInit, InitPage } from '../engine/init';
import { firstPageOf, openingPageOf } from './first-page';

const page = (id: string, idx: number, deleted = false) => ({ id, idx, deleted }) as InitPage;
// Strip order is by index, not by the order the read lists them.
const init = (currentPageId: string | null): BoardInit => ({
  id: 'b',
  pages: [page('p3', 2), page('gone', 0, true), page('p2', 1)],
  currentPageId,
  perm: {} as BoardInit['perm'],
  closed: true,
});

describe('the page a read-only work opens at', () => {
  it.each([
    ['a live start page', { startPage: 'p3', startAtFirst: true }, 'p3'],
    ['a deleted start page, first asked', { startPage: 'gone', startAtFirst: true }, 'p2'],
    ['an unknown start page, nothing else asked', { startPage: 'nope' }, 'p3-current'],
    ['the first page asked', { startAtFirst: true }, 'p2'],
    ['nothing asked', {}, 'p3-current'],
  ])('%s', (_n, o, want) => {
    expect(openingPageOf(init('p3-current'), o)).toBe(want);
  });

  it('is the current page when no page is live', () => {
    expect(firstPageOf({ ...init('c'), pages: [page('gone', 0, true)] })).toBe('c');
  });
});
