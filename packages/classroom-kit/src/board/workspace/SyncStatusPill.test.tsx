// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, renderHook } from '@testing-library/react';
import { initialSyncState, type SyncState } from '../sync/board-sync';
import { SyncStatusPill } from './SyncStatusPill';
import { workT } from './texts';
import { useWorkSentToast, useWorkSync } from './use-work-sync';

afterEach(cleanup);
const t = workT('VI');

describe('the save pill', () => {
  it.each([
    ['saved', null, 'Đã lưu'],
    ['sending', 3, 'Đang gửi nốt 3 trang lên…'],
    ['sending', null, 'Đang gửi bài lên…'],
    ['offline', null, 'Mất kết nối · bài lưu trên máy'],
    ['failed', null, 'Chưa gửi được — bài vẫn trên máyThử lại'],
  ] as const)('%s (%s pages) reads %s', (pill, pages, text) => {
    const r = render(<SyncStatusPill pill={pill} pages={pages} t={t} onRetry={() => {}} />);
    expect(r.container.textContent).toBe(text);
  });

  it('offers the retry only when there is one', () => {
    const retry = vi.fn();
    const r = render(<SyncStatusPill pill="failed" t={t} onRetry={retry} />);
    fireEvent.click(r.getByRole('button', { name: 'Thử lại' }));
    expect(retry).toHaveBeenCalledOnce();
    r.rerender(<SyncStatusPill pill="failed" t={t} />);
    expect(r.queryByRole('button')).toBeNull();
  });
});

class Sync {
  state: SyncState = { ...initialSyncState(), status: 'online' };
  private subs = new Set<() => void>();
  getState = () => this.state;
  subscribe = (cb: () => void) => {
    this.subs.add(cb);
    return () => void this.subs.delete(cb);
  };
  set(p: Partial<SyncState>) {
    this.state = { ...this.state, ...p };
    for (const cb of [...this.subs]) cb();
  }
}

describe('the work sync as the room sees it', () => {
  it('says "sending" while photos still go up', () => {
    const sync = new Sync();
    const h = renderHook(({ images }) => useWorkSync(sync, { reachable: true, inWork: true, imagesPending: images }), { initialProps: { images: true } });
    expect(h.result.current.pill).toBe('sending');
    h.rerender({ images: false });
    expect(h.result.current.pill).toBe('saved');
  });

  it('counts the server reachable from the moment it comes back: not sent only 10 s later', () => {
    let now = 100_000;
    const sync = new Sync();
    sync.state = { ...sync.state, status: 'offline', offlineSince: 0 };
    const h = renderHook(({ reachable }) => useWorkSync(sync, { reachable, inWork: true }, () => now), { initialProps: { reachable: false } });
    h.rerender({ reachable: true });
    expect(h.result.current).toEqual({ pill: null, banner: 'offline' });
    now += 10_000;
    h.rerender({ reachable: true });
    expect(h.result.current).toEqual({ pill: 'failed', banner: null });
  });

  it('while offline, the second’s tick draws again only when the view moves', () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
    try {
      const sync = new Sync();
      sync.state = { ...sync.state, status: 'offline', offlineSince: Date.now() };
      let renders = 0;
      const h = renderHook(() => {
        renders += 1;
        return useWorkSync(sync, { reachable: false, inWork: false });
      });
      const first = renders;
      act(() => void vi.advanceTimersByTime(4_000));
      expect([renders - first, h.result.current.pill]).toEqual([0, null]);
      act(() => void vi.advanceTimersByTime(1_000));
      expect([renders - first, h.result.current.pill]).toEqual([1, 'offline']);
      act(() => void vi.advanceTimersByTime(3_000));
      expect(renders - first).toBe(1);
    } finally {
      vi.useRealTimers();
    }
  });

  it('toasts once when a flush ends while online', () => {
    const sync = new Sync();
    const toast = vi.fn();
    renderHook(() => useWorkSentToast(sync, toast));
    act(() => sync.set({ flushing: 3 }));
    act(() => sync.set({ flushing: 1 }));
    act(() => sync.set({ flushing: 0 }));
    act(() => sync.set({ pending: 0 }));
    expect(toast).toHaveBeenCalledOnce();
  });
});
