import { describe, expect, it } from 'vitest';
import { latestAssignedOf } from './controller';

type Page = { id: string; deleted: boolean; assigned?: boolean; withdrawn?: boolean };
const page = (id: string, o: Partial<Page> = {}): Page => ({ id, deleted: false, ...o });

describe('the latest assignment', () => {
  it.each<[string, Page[], string | null]>([
    ['none assigned', [page('p1'), page('p2')], null],
    ['the last assigned', [page('p1', { assigned: true }), page('p2'), page('p3', { assigned: true }), page('p4')], 'p3'],
    ['not a deleted or withdrawn one', [page('p1', { assigned: true }), page('p2', { assigned: true, deleted: true }), page('p3', { assigned: true, withdrawn: true })], 'p1'],
  ])('%s', (_, pages, want) => {
    expect(latestAssignedOf(pages)).toBe(want);
  });
});
