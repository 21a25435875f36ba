// @vitest-environment jsdom
// The activity layers as a student meets them, on a fake monotonic clock.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ReactNode } from 'react';
import { RoomLanguageScope, useRoomT, type Lookup } from '../../i18n/language';
import { ActTimerStage } from '../act-stage/ActTimerStage';
import { ActPickStage } from '../act-stage/PickReveal';
import { QuickCheckSheet } from '../act-student/QuickCheckSheet';
import { ActivityClock } from './clock';
import type { ActQuickCheckView, ActTimerView, SessionActivitiesView } from './types';

function WithT({ children }: { children: (t: Lookup) => ReactNode }) {
  return <>{children(useRoomT())}</>;
}
const vi_ = (node: (t: Lookup) => ReactNode) => <RoomLanguageScope language="VI"><WithT>{node}</WithT></RoomLanguageScope>;

const SERVER_T0 = Date.UTC(2026, 2, 2, 8, 0, 0);
const iso = (ms: number) => new Date(SERVER_T0 + ms).toISOString();
const read = (over: Partial<SessionActivitiesView> = {}): SessionActivitiesView => ({
  timer: null, pick: null, quickCheck: null, plan: null, serverNow: iso(0), quizRun: null, stars: null, studentPlan: [], ...over,
});
const timer = (over: Partial<ActTimerView> = {}): ActTimerView => ({
  id: 't1', state: 'RUNNING', endsAt: iso(8_000), durationS: 8, extraS: 0, label: 'Làm bài 2', pos: null, ...over,
});

let mono = 0;
const clock = () => new ActivityClock(() => mono);
const advance = async (ms: number) => {
  mono += ms;
  await act(async () => {
    vi.advanceTimersByTime(ms);
  });
};

beforeEach(() => {
  vi.useFakeTimers();
  mono = 1_000;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const face = () => document.querySelector('[data-part="timer-face"]');
const ann = (part: string) => document.querySelector(`[data-part="${part}"]`)?.textContent ?? '';

describe('the timer stage', () => {
  it('counts on the monotonic clock, ticks in the last five seconds and says time is up only on a device that saw time left', async () => {
    const c = clock();
    const tick = vi.fn();
    const view = render(vi_((t) => <ActTimerStage data={read({ timer: timer() })} t={t} clock={c} tick={tick} />));
    expect(face()?.getAttribute('aria-label')).toBe('Đếm giờ — Làm bài 2');
    expect(ann('timer-ann')).toBe('Bắt đầu đếm giờ — còn 0:08');
    expect(face()?.textContent).toBe('0:08');
    for (let s = 0; s < 8; s++) await advance(1_000);
    expect(tick.mock.calls.map((c) => c[0])).toEqual([5, 4, 3, 2, 1]);
    expect(face()?.textContent).toBe('Hết giờ');
    view.rerender(vi_((t) => <ActTimerStage data={read({ timer: timer({ state: 'DONE' }), serverNow: iso(9_000) })} t={t} clock={c} tick={tick} />));
    expect(face()?.hasAttribute('data-up')).toBe(true);
    await advance(5_000);
    expect(face()).toBeNull();
  });

  it('a device that comes in after the end shows nothing', () => {
    render(vi_((t) => <ActTimerStage data={read({ timer: timer({ state: 'DONE' }), serverNow: iso(10_000) })} t={t} clock={clock()} tick={vi.fn()} />));
    expect(face()).toBeNull();
    expect(ann('timer-ann')).toBe('');
  });
});

const qc = (over: Partial<ActQuickCheckView> = {}): ActQuickCheckView => ({
  id: 'q1', kind: 'NUMBER', question: 'Bao nhiêu?', ended: false, counts: [], answered: 0, total: 20, myValue: 0, shared: false, optionCount: 4, ...over,
});

describe('the quick check card', () => {
  it('keys 1…N choose, not with a modifier, not past N, not while typing', async () => {
    const answer = vi.fn(() => Promise.resolve());
    render(vi_((t) => <QuickCheckSheet data={read({ quickCheck: qc() })} answer={answer} t={t} />));
    const input = document.body.appendChild(document.createElement('input'));
    fireEvent.keyDown(window, { key: '2', ctrlKey: true });
    fireEvent.keyDown(window, { key: '5' });
    fireEvent.keyDown(input, { key: '1' });
    expect(answer).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: '3' });
    await act(async () => {});
    expect(answer).toHaveBeenCalledWith('q1', 3);
    // Sent: the card collapses to the chip with the chosen mark.
    expect(document.querySelector('[data-part="qc-card"]')?.getAttribute('data-kind')).toBe('chip');
  });

  it('a failed send returns to the previous value and says so; the card stays open', async () => {
    const answer = vi.fn(() => Promise.reject(new Error('network')));
    render(vi_((t) => <QuickCheckSheet data={read({ quickCheck: qc({ kind: 'LETTER' }) })} answer={answer} t={t} />));
    fireEvent.click(screen.getByRole('button', { name: 'B' }));
    expect(ann('qc-line')).toBe('Đang gửi…');
    await act(async () => {});
    expect(ann('qc-line')).toBe('Chưa gửi được — bấm lại nhé');
    expect(screen.getByRole('button', { name: 'B' }).getAttribute('aria-pressed')).toBe('false');
  });

  it.each([
    ['NUMBER with 9 options', qc({ optionCount: 9 }), undefined],
    ['an unknown kind', qc({ kind: 'SLIDER' }), undefined],
    ['the scale for the youngest', qc({ kind: 'CONFIDENCE5' }), 'LITTLE' as const],
  ])('draws no card for %s', (_, check, band) => {
    render(vi_((t) => <QuickCheckSheet data={read({ quickCheck: check })} answer={vi.fn()} band={band} t={t} />));
    expect(document.querySelector('[data-part="qc-card"]')).toBeNull();
  });

  it('the shared chart of a tie at the top has no "mostly" part', async () => {
    const answer = vi.fn(() => Promise.resolve());
    const view = render(vi_((t) => <QuickCheckSheet data={read({ quickCheck: qc({ shared: true }) })} answer={answer} t={t} />));
    fireEvent.keyDown(window, { key: '1' });
    await act(async () => {});
    view.rerender(vi_((t) => <QuickCheckSheet data={read({ quickCheck: qc({ shared: true, myValue: 1, ended: true, counts: [2, 2, 0, 1] }) })} answer={answer} t={t} />));
    expect(document.querySelector('[data-part="qc-card"]')?.getAttribute('data-kind')).toBe('shared');
    expect(ann('qc-foot')).toBe('Không hiện tên ai');
    expect(ann('qc-ann')).toBe('Hỏi nhanh đã kết thúc');
  });
});

describe('the pick', () => {
  const pick = (id: string, accountId = 'u-b') => ({ id, accountId, displayName: 'Trần Bình', round: 1, dismissed: false, pickedInRound: 1, presentTotal: 3 });
  const classmates = [{ fullName: 'Trần Bình' }, { fullName: 'Lê Chi' }];
  const setMotion = (reduce: boolean) => {
    window.matchMedia = ((q: string) => ({ matches: reduce && q.includes('reduced-motion'), addEventListener() {}, removeEventListener() {} })) as never;
  };
  const stage = (data: SessionActivitiesView) =>
    vi_((t) => <ActPickStage data={data} viewer={{ id: 'u-a', fullName: 'Nguyễn An' }} classmates={classmates} t={t} />);

  it.each([
    [false, ['Nguyễn An', 'Trần Bình']],
    [true, []],
  ])('reduced motion %s: the shuffle shows %j before landing', async (reduce, shuffled) => {
    setMotion(reduce);
    const view = render(stage(read({ pick: pick('p0') })));
    // The pick standing at the first read is never replayed.
    expect(document.querySelector('[data-part="pick-card"]')).toBeNull();
    view.rerender(stage(read({ pick: pick('p1') })));
    const seen: string[] = [];
    if (!reduce) {
      seen.push(ann('pick-name'));
      await advance(115);
      seen.push(ann('pick-name'));
      for (let i = 0; i < 11; i++) await advance(115);
    }
    expect(seen).toEqual(shuffled);
    const card = document.querySelector('[data-part="pick-card"]');
    expect(card?.hasAttribute('data-landed')).toBe(true);
    expect(card?.textContent).toBe('Giáo viên gọiTrần Bình');
    await advance(2_000);
    expect(document.querySelector('[data-part="pick-card"]')).toBeNull();
  });
});
