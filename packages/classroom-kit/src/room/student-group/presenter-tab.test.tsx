// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { inGroup } from '../router/fake-group';
import { presenterTabOf, usePresenterTab, type PresenterTabIn } from './presenter-tab';

const base: PresenterTabIn = { my: inGroup(1, 'g1', { boardId: 'b1' }), presenting: null, groupBoardOpen: true, teacherBoardOpen: true, canReview: true };
const ended = inGroup(2, 'g1', { status: 'ENDED', boardId: 'b1' });

describe('presenterTabOf', () => {
  it.each([
    ['nothing going on', {}, { presentingMine: false, reviewable: false, groupTab: false }],
    ['own group presents', { presenting: { groupId: 'g1' } }, { presentingMine: true, groupTab: true, dotOnGroup: false }],
    ['own group presents, its board not open', { presenting: { groupId: 'g1' }, groupBoardOpen: false }, { presentingMine: false, groupTab: false }],
    ['another group presents', { presenting: { groupId: 'g2' } }, { presentingMine: false, groupTab: false }],
    ['ended with a board', { my: ended }, { reviewable: true, groupTab: true, dotOnGroup: true }],
    ['ended, no reviews in this app', { my: ended, canReview: false }, { reviewable: false, groupTab: false }],
    ['ended without a board', { my: { ...ended, boardId: null } }, { reviewable: false }],
    ['ended, the teacher board closed', { my: ended, teacherBoardOpen: false }, { reviewable: true, groupTab: false }],
  ])('%s', (_n, over, want) => {
    expect(presenterTabOf({ ...base, ...over })).toMatchObject(want);
  });
});

describe('usePresenterTab', () => {
  it('selects the group tab on the board when the own group starts presenting, and lets go after', () => {
    const showBoard = vi.fn();
    const { result, rerender } = renderHook((s: PresenterTabIn) => usePresenterTab(s, { showBoard }), { initialProps: base });
    expect(result.current.selected).toBe(false);
    rerender({ ...base, presenting: { groupId: 'g1' } });
    expect(showBoard).toHaveBeenCalledTimes(1);
    expect(result.current.selected).toBe(true);
    rerender(base);
    expect(result.current.selected).toBe(false);
  });

  it('opens the ended group board while its tab is selected and closes it on leaving or losing the tab', () => {
    const onReview = vi.fn();
    const { result, rerender } = renderHook((s: PresenterTabIn) => usePresenterTab(s, { onReview, showBoard: () => {} }), { initialProps: { ...base, my: ended } });
    act(() => result.current.select(true));
    act(() => result.current.select(false));
    act(() => result.current.select(true));
    rerender({ ...base, my: ended, teacherBoardOpen: false });
    expect(onReview.mock.calls.map((c) => c[0])).toEqual([true, false, true, false]);
  });
});
