// @vitest-environment jsdom
// Choosing and typing redraw only the overlay, never the room root that holds the controller.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { StudentRoomActivities } from '../activities/types';
import type { QuizRunItemView, QuizRunView, StudentQuizBackend } from '../quiz-stars/types';
import { HsQuizLayer } from './HsQuizLayer';
import { useHsQuiz, type HsQuizCtl } from './use-hs-quiz';

const items: QuizRunItemView[] = [
  { id: 'i1', position: 0, kind: 'SHORT', prompt: [{ text: 'Một nửa?', math: null }], choices: [] },
  { id: 'i2', position: 1, kind: 'MULTI', prompt: [{ text: 'Chọn', math: null }], choices: ['a', 'b', 'c'].map((id) => ({ id, runs: [{ text: id, math: null }] })) },
];
const run: QuizRunView = {
  id: 'r1', quizTitle: 'Q', itemCount: 2, state: 'RUNNING', limitS: 0, startedAt: '2026-12-01T08:00:00.000Z', endsAt: null, showAgg: false,
  mySubmitted: false, myAnswered: 0, myAutoSubmitted: false, submitted: 0, total: 0, aggregatePct: [], aggregateN: 0, aggFocus: null, focusItem: null,
};

function harness(onCtl: (c: HsQuizCtl) => void = () => {}) {
  const backend: StudentQuizBackend = {
    quizRun: vi.fn(async () => ({ run, items, mine: [], myCorrect: null })),
    saveQuizAnswer: vi.fn(async () => 1),
    submitQuiz: vi.fn(),
  };
  const activities = {
    data: { timer: null, pick: null, quickCheck: null, plan: null, serverNow: '2026-12-01T08:00:00.000Z', quizRun: run, stars: null, studentPlan: [] },
    reactionsOff: false, answer: vi.fn(), joinCue: null, starEvent: null, refetch: vi.fn(), quiz: backend,
  } as unknown as StudentRoomActivities;
  const renders = { root: 0 };
  function Root() {
    renders.root += 1;
    const ctl = useHsQuiz(activities, false, () => {});
    onCtl(ctl);
    return <HsQuizLayer ctl={ctl} offline={false} yieldResult={false} groupPresenting={false} t={(k, o) => (o && 'k' in o ? `${k} ${o.k}` : k)} />;
  }
  return { renders, Root };
}

afterEach(() => {
  cleanup();
  // The remembered question of the run would open the next test elsewhere.
  sessionStorage.clear();
});

const choice = (id: string) => screen.getByText(id).closest('button')!;

describe('the room root and the quiz overlay', () => {
  it.each([
    [
      'keystrokes in a short answer',
      () => fireEvent.change(screen.getByRole('textbox'), { target: { value: '1' } }),
      () => {
        for (const v of ['1/', '1/2', '1/', '1/3']) fireEvent.change(screen.getByRole('textbox'), { target: { value: v } });
        fireEvent.change(screen.getByRole('textbox'), { target: { value: '2' } });
      },
      () => expect((screen.getByRole('textbox') as HTMLInputElement).value).toBe('2'),
    ],
    [
      'presses on choices',
      async () => {
        fireEvent.click(screen.getByRole('button', { name: 'qzHsSkip' }));
        await screen.findByText('quizMultiHint');
        fireEvent.click(choice('a'));
      },
      () => ['b', 'c', 'b'].forEach((c) => fireEvent.click(choice(c))),
      () => expect(['a', 'b', 'c'].map((c) => choice(c).getAttribute('aria-pressed'))).toEqual(['true', 'false', 'true']),
    ],
  ])('%s do not redraw the room root', async (_, firstAnswer, typeAway, check) => {
    const { renders, Root } = harness();
    render(<Root />);
    await screen.findByRole('textbox');
    // The first answer changes what the root follows (something is answered); the rest does not.
    await act(async () => firstAnswer());
    const settled = renders.root;
    await act(async () => typeAway());
    check();
    expect(renders.root).toBe(settled);
  });
});

describe('the formula keypad on a touch device', () => {
  it('opens in place of the device keyboard, types through its keys, and tells the room to hide its dock', async () => {
    const fine = window.matchMedia;
    window.matchMedia = ((q: string) => ({ matches: false, media: q, addEventListener() {}, removeEventListener() {} })) as unknown as typeof window.matchMedia;
    try {
      let ctl: HsQuizCtl | null = null;
      const { Root } = harness((c) => (ctl = c));
      render(<Root />);
      const tap = await screen.findByRole('button', { name: 'qzHsTapFormula' });
      expect(screen.queryByRole('textbox')).toBeNull();
      expect(ctl!.keypadUp).toBe(false);
      fireEvent.click(tap);
      for (const k of ['/', '3', '⌫', '2']) fireEvent.click(document.querySelector(`[data-key="${k}"]`)!);
      expect(ctl!.store.getState().draft!.answers.get('i1')?.text).toBe('1/2');
      expect([ctl!.keypadUp, screen.getByText('qzHsKeysHint') !== null]).toEqual([true, true]);
      fireEvent.click(screen.getByRole('button', { name: 'qzHsKeysDone' }));
      expect(ctl!.keypadUp).toBe(false);
    } finally {
      window.matchMedia = fine;
    }
  });
});

describe('the run the controller hands out', () => {
  it('is this render’s read, even when the store’s summary does not change (the deck’s focus)', async () => {
    let ctl: HsQuizCtl | null = null;
    const shown = { ...run, state: 'ENDED' as const, showAgg: true, aggregatePct: [50, 50], aggFocus: null };
    const activities = (r: QuizRunView) =>
      ({ data: { timer: null, pick: null, quickCheck: null, plan: null, serverNow: '2026-12-01T08:00:00.000Z', quizRun: r, stars: null, studentPlan: [] }, reactionsOff: false, answer: vi.fn(), joinCue: null, starEvent: null, refetch: vi.fn(), quiz: null }) as unknown as StudentRoomActivities;
    function Root({ r }: { r: QuizRunView }) {
      ctl = useHsQuiz(activities(r), false, () => {});
      return null;
    }
    const view = render(<Root r={shown} />);
    await act(async () => {});
    view.rerender(<Root r={{ ...shown, aggFocus: 1 }} />);
    await act(async () => {});
    expect(ctl!.run?.aggFocus).toBe(1);
  });
});
