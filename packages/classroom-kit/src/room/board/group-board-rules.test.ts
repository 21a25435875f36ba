// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { myOf } from '../router/fake-group';
import { pageStripOf, startPageIdOf, startPageStepOf, teacherPageIdsOf, type StartPageInput } from './group-board-rules';
import { useStartPage } from './use-start-page';

const base: StartPageInput = { startPageId: 'p-task', exists: true, elapsedMs: 0, hadAtOpen: true, studentTurned: false, done: false };

describe('the group board starting page', () => {
  it.each([
    ['opens on it', {}, 'turn'],
    ['waits for the page to load', { exists: false }, 'wait'],
    ['known at opening, its page comes late: still turns', { elapsedMs: 9_000 }, 'turn'],
    ['the student turned elsewhere first', { studentTurned: true }, 'never'],
    ['once only', { done: true }, 'never'],
    ['a task sent within the window', { hadAtOpen: false, elapsedMs: 3_000 }, 'turn'],
    ['a task sent 10 s after opening does not pull the student away', { hadAtOpen: false, elapsedMs: 10_000 }, 'never'],
    ['no task yet', { startPageId: null, hadAtOpen: false, exists: false }, 'wait'],
  ] as const)('%s', (_n, over, want) => expect(startPageStepOf({ ...base, ...over })).toBe(want));

  const my = myOf({
    attachPageId: 'p-att',
    attachments: [{ id: 'a0', kind: 'BLANK', title: null, pageIds: [] }, { id: 'a1', kind: 'MATERIAL', title: 'Bảng', pageIds: ['p1', 'p2'] }],
    tasks: [{ no: 1, text: '', questions: [], assignedAt: null, attachments: [{ id: 'a9', kind: 'MATERIAL', title: null, pageIds: ['p0', 'p1'] }] }],
  });
  it('starts on the first page of the first attachment with pages', () => expect(startPageIdOf(my)).toBe('p1'));
  it('puts the teacher pages first, each once, then the group own pages in order', () => {
    expect(teacherPageIdsOf(my)).toEqual(['p-att', 'p1', 'p2', 'p0']);
    const pages = ['own-1', 'p2', 'own-2', 'p1'].map((id) => ({ id }));
    expect(pageStripOf(pages, teacherPageIdsOf(my)).map((p) => p.id)).toEqual(['p1', 'p2', 'own-1', 'own-2']);
  });
});

function fakeEngine(pages: string[], view: string) {
  const subs = new Set<() => void>();
  const e = {
    state: { pages: pages.map((id) => ({ id })), viewPageId: view },
    turns: [] as string[],
    getState: () => e.state as never,
    subscribe: (fn: () => void) => (subs.add(fn), () => void subs.delete(fn)),
    goToPage: (id: string) => {
      e.turns.push(id);
      e.state = { ...e.state, viewPageId: id };
      for (const fn of [...subs]) fn();
    },
    set(patch: Partial<{ pages: { id: string }[]; viewPageId: string }>) {
      e.state = { ...e.state, ...patch };
      for (const fn of [...subs]) fn();
    },
  };
  return e;
}

describe('useStartPage', () => {
  it('turns once when the page loads, and not again after the student moves on', () => {
    const e = fakeEngine(['own'], 'own');
    renderHook(() => useStartPage(e, 'p1', () => 0));
    expect(e.turns).toEqual([]);
    act(() => e.set({ pages: [{ id: 'own' }, { id: 'p1' }] }));
    expect(e.turns).toEqual(['p1']);
    act(() => e.set({ viewPageId: 'own' }));
    act(() => e.set({ pages: [{ id: 'own' }, { id: 'p1' }, { id: 'p2' }] }));
    expect(e.turns).toEqual(['p1']);
  });

  it.each([
    ['within the window', 3_000, ['p1']],
    ['after the window', 10_000, []],
  ])('a task arriving %s', (_n, at, want) => {
    const e = fakeEngine(['own', 'p1'], 'own');
    let t = 0;
    const now = () => t;
    const { rerender } = renderHook(({ id }) => useStartPage(e, id, now), { initialProps: { id: null as string | null } });
    t = at;
    rerender({ id: 'p1' });
    expect(e.turns).toEqual(want);
  });
});
