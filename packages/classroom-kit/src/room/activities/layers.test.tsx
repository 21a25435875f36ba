// @vitest-environment jsdom
// The activity layers as a student meets them, on a fake monotonic clock.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ReactNode } from 'react';
import { RoomLanguageScope, useRoomT, type Lookup } from '../../i18n/language';
import { ActTimerStage } from '../act-stage/ActTimerStage';
import { ActPickStage } from '../act-stage/PickReveal';
import { QuickCheckSheet } from '../act-student/QuickCheckSheet';
import { JoinCueBand } from '../act-student/JoinCueBand';
import { StarToast } from '../stars/StarToast';
import { reactionsLocked } from './ActivitiesLayer';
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

  it.each([
    ['LITTLE', 185, 'Còn 4 phút'],
    ['LITTLE', 120, 'Còn 2 phút'],
    ['LITTLE', 8, 'Còn 1 phút'],
    ['KID', 185, '3:05'],
    [undefined, 8, '0:08'],
  ] as const)('the %s band reads %i s left as %s', (band, left, want) => {
    render(vi_((t) => <ActTimerStage data={read({ timer: timer({ endsAt: iso(left * 1_000), durationS: left }) })} band={band} t={t} clock={clock()} tick={vi.fn()} />));
    expect(face()?.textContent).toBe(want);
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

describe('the star announcement', () => {
  const stars = (recent: [string, string][]) => ({
    visibility: 'OFF' as const, myCount: 2, counts: [], total: 2, mine: [],
    recent: recent.map(([id, givenBy]) => ({ id, studentId: 'u-a', reason: 'DID_WELL' as const, givenAt: iso(0), givenBy })),
  });
  const staff = [{ id: 'gv', call: 'Cô Lan', lead: true }, { id: 'tg', call: 'Thầy Minh', lead: false }];

  it('two gifts from one teacher are one sentence with her call, even with stars hidden; one taken back lowers it', () => {
    const ev = (seq: number, starId: string, delta: number, reason: 'DID_WELL' | 'HELPED_PEER') => ({ seq, starId, delta, reason });
    const view = render(vi_((t) => <StarToast event={ev(1, 's1', 1, 'DID_WELL')} stars={stars([['s1', 'tg'], ['s2', 'tg']])} staff={staff} t={t} />));
    view.rerender(vi_((t) => <StarToast event={ev(2, 's2', 1, 'HELPED_PEER')} stars={stars([['s1', 'tg'], ['s2', 'tg']])} staff={staff} t={t} />));
    expect(ann('star-ann')).toBe('Thầy Minh tặng bạn 2 sao — Làm bài tốt, Giúp bạn');
    view.rerender(vi_((t) => <StarToast event={ev(3, 's1', -1, 'DID_WELL')} stars={stars([['s2', 'tg']])} staff={staff} t={t} />));
    expect(ann('star-ann')).toBe('Thầy Minh tặng bạn 1 sao — Làm bài tốt, Giúp bạn');
  });

  it('without one giver in a class with an assistant, nobody is named; it ends after 5 s', async () => {
    render(vi_((t) => <StarToast event={{ seq: 1, starId: 'zz', delta: 1, reason: 'IMPROVED' }} stars={stars([])} staff={staff} t={t} />));
    expect(ann('star-ann')).toBe('Bạn được tặng 1 sao — Tiến bộ');
    await advance(5_000);
    expect(ann('star-ann')).toBe('');
  });
});

describe('the join band', () => {
  const band = (cue: { kind: 'joined' | 'reconnected'; seq: number } | null, media: () => undefined | null | { playing: boolean; posS: number }, left: number | null = null) =>
    vi_((t) => <JoinCueBand cue={cue} media={media} timerLeftS={() => left} t={t} now={() => mono} />);

  it('waits up to 1.5 s for the stage to know its media, then says where the teacher is playing', async () => {
    let media: undefined | { playing: boolean; posS: number } = undefined;
    render(band({ kind: 'joined', seq: 1 }, () => media));
    await advance(500);
    expect(ann('join-band')).toBe('');
    media = { playing: true, posS: 83 };
    await advance(250);
    expect(ann('join-band')).toBe('Đã vào đúng chỗ giáo viên đang phát (1:23)');
    await advance(4_000);
    expect(document.querySelector('[data-part="join-band"]')).toBeNull();
  });

  it('falls back to the plain text when the media never settles, and says the time left of a running timer', async () => {
    render(band({ kind: 'joined', seq: 1 }, () => undefined, 95));
    await advance(1_500);
    expect(ann('join-band')).toBe('Đã vào lớp — còn 1:35');
  });

  it('shows one "reconnected" band per 5 s', async () => {
    const view = render(band({ kind: 'reconnected', seq: 1 }, () => null));
    expect(ann('join-band')).toBe('Đã nối lại');
    await advance(4_000);
    view.rerender(band({ kind: 'reconnected', seq: 2 }, () => null));
    expect(document.querySelector('[data-part="join-band"]')).toBeNull();
    await advance(1_000);
    view.rerender(band({ kind: 'reconnected', seq: 3 }, () => null));
    expect(ann('join-band')).toBe('Đã nối lại');
  });
});

describe('the reactions lock', () => {
  it.each([
    ['nothing running', read(), false, false],
    ['turned off by the teacher', read(), true, true],
    ['an open quick check', read({ quickCheck: qc() }), false, true],
    ['an ended quick check', read({ quickCheck: qc({ ended: true }) }), false, false],
    ['a running quiz', read({ quizRun: { state: 'RUNNING' } }), false, true],
  ])('%s', (_, data, reactionsOff, locked) => {
    expect(reactionsLocked({ data, reactionsOff })).toBe(locked);
  });
});
