// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { fakeRouter, inGroup } from '../router/fake-group';
import { useHsGroup } from './use-hs-group';
import { useRouterState } from './use-router-state';
import { useGroupWorkDot } from './work-seen';

describe('the dot on the ended group work', () => {
  it('shows after the groups came back, goes once looked at, and comes back with a new activity', async () => {
    const f = fakeRouter();
    f.router.start();
    const { result } = renderHook(() => {
      const my = useRouterState(f.router).my;
      const ctl = useHsGroup({ router: f.router, my, tier: 'UPPER', offline: false, actions: {}, toast: () => {}, now: () => 0 });
      return { ctl, tabs: useGroupWorkDot(f.router) };
    });
    await act(async () => f.router.applyMy(inGroup(1, 'g1', { entered: true })));
    expect(result.current.tabs.dot).toBeNull();
    await act(async () => f.router.applyMy(inGroup(2, 'g1', { status: 'ENDED', submittedAt: '2026-03-10T03:05:00.000Z' })));
    expect(result.current.tabs.dot).toEqual({ group: 'Nhóm g1', submittedAt: '2026-03-10T03:05:00.000Z' });
    expect(result.current.ctl.workDot).toEqual(result.current.tabs.dot);
    act(() => result.current.tabs.see());
    expect(result.current.tabs.dot).toBeNull();
    expect(result.current.ctl.workDot).toBeNull();
    await act(async () => f.router.applyMy(inGroup(3, 'g1', { activityId: 'a2', entered: true })));
    await act(async () => f.router.applyMy(inGroup(4, 'g1', { activityId: 'a2', status: 'ENDED' })));
    expect(result.current.tabs.dot).toEqual({ group: 'Nhóm g1', submittedAt: null });
  });

  it('is none without a router', () => {
    const { result } = renderHook(() => useGroupWorkDot(null));
    expect(result.current.dot).toBeNull();
  });
});
