import { describe, expect, it, vi } from 'vitest';
import type { BoardSync } from '@moravine/classroom-kit/board/sync';
import type { BoardFieldsFragment } from '../api';
import { latestAssignedOf, RoomWork } from './room-work';

type Page = { id: string; deleted: boolean; assigned?: boolean; withdrawn?: boolean };
const page = (id: string, o: Partial<Page> = {}): Page => ({ id, deleted: false, ...o });

const sync = { listen: () => () => {}, getState: () => ({ pending: 0 }) } as unknown as BoardSync;
const engine = (pages: Page[]) => ({ getState: () => ({ pages }), goPage: vi.fn() });
const work = () => new RoomWork(sync, {} as BoardFieldsFragment);

describe('the latest assignment', () => {
  it.each<[string, Page[], string | null]>([
    ['none assigned', [page('p1'), page('p2')], null],
    ['the last assigned', [page('p1', { assigned: true }), page('p2'), page('p3', { assigned: true }), page('p4')], 'p3'],
    ['not a deleted or withdrawn one', [page('p1', { assigned: true }), page('p2', { assigned: true, deleted: true }), page('p3', { assigned: true, withdrawn: true })], 'p1'],
  ])('%s', (_, pages, want) => {
    expect(latestAssignedOf(pages)).toBe(want);
  });
});

describe('the first view of the work', () => {
  const pages = [page('p1', { assigned: true }), page('p2', { assigned: true }), page('p3')];

  it.each([
    ['the board drawn before the view', true],
    ['the view before the board is drawn', false],
  ])('opens the latest assigned page once: %s', (_, drawnFirst) => {
    const w = work();
    const e = engine(pages);
    if (drawnFirst) w.setEngine(e);
    w.openFirstTime();
    expect(e.goPage).not.toHaveBeenCalledWith('p1');
    if (!drawnFirst) {
      expect(e.goPage).not.toHaveBeenCalled();
      w.setEngine(e);
    }
    expect(e.goPage.mock.calls).toEqual([['p2']]);
    // The board drawn again (the work screen built anew) does not move the student.
    w.setEngine(null);
    w.setEngine(e);
    expect(e.goPage).toHaveBeenCalledTimes(1);
  });

  it('a board without an assignment stays where it is; nothing opens before the first view', () => {
    const w = work();
    const bare = engine([page('p1')]);
    w.setEngine(bare);
    expect(bare.goPage).not.toHaveBeenCalled();
    w.openFirstTime();
    expect(bare.goPage).not.toHaveBeenCalled();
    const other = work();
    const e = engine(pages);
    other.setEngine(e);
    expect(e.goPage).not.toHaveBeenCalled();
  });
});
