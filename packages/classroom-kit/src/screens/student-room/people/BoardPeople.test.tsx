// @vitest-environment jsdom
// The people on the board screens inside the room over the recording media
// room: the side strip (the classmate at the board first with its note,
// staff on top while classmates are hidden, at the bottom while shown), the
// floating spotlight frame and the board bar's signal.
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Track } from 'livekit-client';
import { FakeRooms } from '../../../livekit/room-fake';
import { roomPropsFixture, type RoomPropsOverrides } from '../../../room/props-fixture';
import { StudentRoom } from '../../StudentRoom';
import { SpeakerStage } from './SpeakerStage';
import { PEER_CAMS_KEY } from './class-cams';

const rooms = vi.hoisted(() => ({ current: null as null | { make: (o: unknown) => unknown } }));
vi.mock('../../../livekit/room-factory', () => ({ makeRoom: (options: unknown) => rooms.current!.make(options) }));

let fakes: FakeRooms;
beforeEach(() => {
  fakes = new FakeRooms();
  rooms.current = fakes as never;
  localStorage.clear();
  fakes.prepare = (r) => {
    r.join('u-gv-lan', 'Lan');
    r.join('u-binh', 'Lê Văn Bình');
    r.join('u-cuc', 'Phạm Thị Cúc');
    r.remotePublish('u-binh', Track.Source.Camera);
  };
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const settle = () =>
  act(async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
  });
const slots = { people: () => <SpeakerStage /> };

function boardAt(stage: string) {
  const state = { status: 'online', offlineSince: null, pending: 0, perm: { stage }, showcase: null };
  const sync = { getState: () => state, subscribe: () => () => {} };
  return { active: { sync: sync as never, initial: {} }, classSync: sync as never };
}
const mount = async (stage: string, o: RoomPropsOverrides = {}) => {
  render(<StudentRoom {...roomPropsFixture({ slots, board: boardAt(stage), ...o })} />);
  await settle();
};
const strip = () => document.querySelector<HTMLElement>('[data-part="side-strip"]');
const stripIds = () => [...strip()!.querySelectorAll('[data-id]')].map((e) => e.getAttribute('data-id'));

describe('the side strip beside the board', () => {
  it.each([
    { shown: false, at: 'u-binh', ids: ['u-gv-lan', 'u-binh', 'u-an'], staffAt: 'top', note: 'Học sinh Văn Bình đang lên bảng' },
    { shown: true, at: 'u-binh', ids: ['u-binh', 'u-an', 'u-cuc', 'u-gv-lan'], staffAt: 'bottom', note: 'Học sinh Văn Bình đang lên bảng' },
    { shown: false, at: 'u-an', ids: ['u-gv-lan', 'u-an'], staffAt: 'top', note: null },
    { shown: true, at: '', ids: ['u-an', 'u-binh', 'u-cuc', 'u-gv-lan'], staffAt: 'bottom', note: null },
  ])('classmates shown $shown, at the board "$at"', async ({ shown, at, ids, staffAt, note }) => {
    if (shown) localStorage.setItem(PEER_CAMS_KEY, '1');
    await mount(at);
    expect(document.querySelector('.sroom')?.getAttribute('data-room-screen')).toBe('boards');
    expect(stripIds()).toEqual(ids);
    expect(strip()!.dataset.staffAt).toBe(staffAt);
    expect(document.querySelector('[data-part="on-board-note"]')?.textContent ?? null).toBe(note);
    // The student at the board: the own tile carries the board cue.
    const mine = strip()!.querySelector('[data-id="u-an"]')!;
    expect(mine.hasAttribute('data-onboard')).toBe(at === 'u-an');
  });

  it("the board bar's signal reads its text", async () => {
    await mount('');
    expect(document.querySelector('[data-screen="S33"] [data-part="net-signal"]')?.getAttribute('aria-label')).toBe('Mạng tốt');
  });
});

describe('the floating spotlight frame', () => {
  const spot = { accountId: 'u-binh', fullName: 'Lê Văn Bình', since: '2026-12-19T02:10:00Z', frame: { x: 100, y: 200, w: 3000 } };
  const float = () => document.querySelector<HTMLElement>('[data-part="spot-float"]');

  it('the spotlighted classmate floats over the board, named for screen readers; not under a quiz', async () => {
    await mount('', { spotlight: spot });
    expect(float()?.getAttribute('aria-label')).toBe('Lê Văn Bình đang ở giữa lớp');
    expect(float()?.querySelector('[data-id]')?.getAttribute('data-id')).toBe('u-binh');
    cleanup();
    await mount('', { spotlight: spot, activities: { overlayUp: true } });
    expect(float()).toBeNull();
  });

  it("a running quiz's overlay hides the frame too, though the activities say no overlay", async () => {
    const run = {
      id: 'r1', quizTitle: 'Q', itemCount: 1, state: 'RUNNING', limitS: 0, startedAt: '2026-12-19T02:00:00.000Z', endsAt: null, showAgg: false,
      mySubmitted: false, myAnswered: 0, myAutoSubmitted: false, submitted: 0, total: 0, aggregatePct: [], aggregateN: 0, aggFocus: null, focusItem: null,
    };
    const items = [{ id: 'i1', position: 0, kind: 'SHORT', prompt: [{ text: 'Một nửa?', math: null }], choices: [] }];
    const quiz = { quizRun: vi.fn(async () => ({ run, items, mine: [], myCorrect: null })), saveQuizAnswer: vi.fn(async () => 1), submitQuiz: vi.fn() };
    const activities = {
      data: { timer: null, pick: null, quickCheck: null, plan: null, serverNow: '2026-12-19T02:00:00.000Z', quizRun: run, stars: null, studentPlan: [] },
      reactionsOff: false, answer: vi.fn(), joinCue: null, starEvent: null, refetch: vi.fn(), quiz, overlayUp: false,
    };
    await mount('', { spotlight: spot, activities });
    expect(document.querySelector('[data-part="quiz-layer"]')).not.toBeNull();
    expect(float()).toBeNull();
    sessionStorage.clear();
  });

  it.each([
    { reduced: false, fadesMs: 200 },
    { reduced: true, fadesMs: 0 },
  ])('a spotlight ending leaves its frame fading for $fadesMs ms (reduced motion $reduced)', async ({ reduced, fadesMs }) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    vi.stubGlobal('matchMedia', (q: string) => ({ matches: reduced && q.includes('reduce') }));
    const props = (spotlight: typeof spot | null) => roomPropsFixture({ slots, board: boardAt(''), spotlight });
    const view = render(<StudentRoom {...props(spot)} />);
    await settle();
    expect(float()?.hasAttribute('data-leaving')).toBe(false);
    view.rerender(<StudentRoom {...props(null)} />);
    await settle();
    if (fadesMs === 0) return expect(float()).toBeNull();
    expect(float()?.hasAttribute('data-leaving')).toBe(true);
    await act(async () => void vi.advanceTimersByTime(fadesMs - 1));
    expect(float()).not.toBeNull();
    await act(async () => void vi.advanceTimersByTime(1));
    expect(float()).toBeNull();
  });

  it('the student in the spotlight sees the own pill on the frame', async () => {
    await mount('', { spotlight: { ...spot, accountId: 'u-an', fullName: 'Nguyễn An' } });
    expect(float()?.textContent).toContain('Bạn đang ở giữa lớp');
  });
});
