// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, renderHook } from '@testing-library/react';
import type { PageInfo } from '../engine/types';
import { workT } from '../workspace/texts';
import { AssignmentBar } from './AssignmentBar';
import type { DueEngine, DueToast, WorkDoneResult } from './types';
import { useDueWarnings } from './use-due-warnings';

const t = workT('VI');
const MIN = 60_000;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  vi.setSystemTime(0);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

/** An engine whose server clock is the fake one, with one viewed page. */
function engine(page: Partial<PageInfo>) {
  let state = { pages: [{ id: 'p1', idx: 0, deleted: false, assigned: true, broadcastId: 'bc-1', ...page } as PageInfo], viewPageId: 'p1', closed: false };
  const subs = new Set<() => void>();
  let offset = 0;
  const e: DueEngine & { done: unknown[] } = {
    done: [],
    getState: () => state,
    subscribe: (cb) => {
      subs.add(cb);
      return () => void subs.delete(cb);
    },
    serverNowMs: () => Date.now() + offset,
    syncServerClock: (ms) => void (offset = ms - Date.now()),
    setWorkDone: (id, d) => {
      e.done.push(d);
      state = { ...state, pages: state.pages.map((p) => (p.id === id ? { ...p, doneAtMs: d?.atMs, doneLate: d?.late } : p)) };
      for (const cb of [...subs]) cb();
    },
  };
  return e;
}

const clock = (r: ReturnType<typeof render>) => r.container.querySelector('[data-part="due-clock"]')?.textContent;
const handIn = (r: ReturnType<typeof render>) => r.container.querySelector<HTMLButtonElement>('[data-part="hand-in"]')!;

describe('the assignment bar', () => {
  it.each([
    [400, 'Còn 0:01', 'danger'],
    [65 * MIN, 'Còn 1:05:00', 'ok'],
    [4 * MIN, 'Còn 4:00', 'warn'],
    [-61_000, 'Quá hạn 1:01', 'over'],
  ])('with %d ms left reads %s', (left, text, tone) => {
    const r = render(<AssignmentBar engine={engine({ dueAtMs: left })} t={t} onToast={() => {}} />);
    expect([clock(r), r.container.querySelector('[data-part="due-clock"]')!.getAttribute('data-tone')]).toEqual([text, tone]);
  });

  it('ticks each second on the server’s clock', () => {
    const r = render(<AssignmentBar engine={engine({ dueAtMs: 3_000 })} t={t} onToast={() => {}} />);
    act(() => vi.advanceTimersByTime(1_000));
    expect(clock(r)).toBe('Còn 0:02');
  });

  it('hands in late as the school answers, adopting its clock, and keeps working on a press', async () => {
    const e = engine({ dueAtMs: MIN });
    const answers: WorkDoneResult[] = [
      { done: true, doneAtMs: 2 * MIN, late: true, serverNowMs: 2 * MIN },
      { done: false, doneAtMs: null, late: false, serverNowMs: 2 * MIN },
    ];
    const markDone = vi.fn(async () => answers.shift()!);
    const toasts: DueToast[] = [];
    const r = render(<AssignmentBar engine={e} t={t} markDone={markDone} onToast={(x) => toasts.push(x)} />);
    expect(handIn(r).textContent).toBe('Nộp bài');
    // The class timer keeps off the button, open or handed in.
    expect(handIn(r).hasAttribute('data-keep-clear')).toBe(true);
    fireEvent.click(handIn(r));
    fireEvent.click(handIn(r));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect([markDone.mock.calls, handIn(r).textContent, handIn(r).getAttribute('aria-label'), e.serverNowMs()]).toEqual([[['bc-1', true]], 'Nộp muộn · Sửa tiếp', 'Nộp muộn — Sửa tiếp', 2 * MIN]);
    expect(handIn(r).hasAttribute('data-keep-clear')).toBe(true);
    expect(toasts.map((x) => x.text)).toEqual(['Đã nộp bài']);
    fireEvent.click(handIn(r));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect([e.done.at(-1), handIn(r).textContent]).toEqual([null, 'Nộp bài']);
  });

  it('says a failed hand-in failed, and shows a withdrawn assignment without clock or button', async () => {
    const toasts: DueToast[] = [];
    const r = render(<AssignmentBar engine={engine({ dueAtMs: MIN })} t={t} markDone={() => Promise.reject(new Error('net'))} onToast={(x) => toasts.push(x)} />);
    fireEvent.click(handIn(r));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(toasts.map((x) => x.text)).toEqual(['Chưa nộp được bài. Kiểm tra mạng rồi bấm Nộp bài lại.']);
    cleanup();
    const w = render(<AssignmentBar engine={engine({ dueAtMs: MIN, withdrawn: true })} t={t} markDone={async () => ({ done: true, doneAtMs: 1, late: false, serverNowMs: 1 })} onToast={() => {}} />);
    expect([w.container.textContent, clock(w), w.container.querySelector('[data-part="hand-in"]')]).toEqual(['Giáo viên đã thu hồi bài này — không cần làm nữa', undefined, null]);
  });
});

describe('the due warnings', () => {
  it('warns at 5 minutes, at 1 minute and at the end, each once', () => {
    const toasts: string[] = [];
    renderHook(() => useDueWarnings(engine({ dueAtMs: 6 * MIN }), t, (x) => toasts.push(x.text)));
    act(() => vi.advanceTimersByTime(7 * MIN));
    expect(toasts).toEqual(['Còn 5 phút nữa hết giờ làm bài', 'Còn 1 phút nữa hết giờ', 'Đã hết giờ làm bài. Bạn vẫn nộp bài được, giáo viên sẽ thấy là nộp muộn.']);
  });

  it('gives a page first seen with 3 minutes left the 5-minute warning once', () => {
    const toasts: string[] = [];
    renderHook(() => useDueWarnings(engine({ dueAtMs: 3 * MIN }), t, (x) => toasts.push(x.text)));
    act(() => vi.advanceTimersByTime(5_000));
    expect(toasts).toEqual(['Còn 5 phút nữa hết giờ làm bài']);
  });
});
