import { describe, expect, it } from 'vitest';
import { nextStage, pageOf, shownSpeaker, STAGE_START, type StageInput, type StageState } from './speaker';

const room = ['me', 'teacher', 'asst', 'a', 'b'];

// Runs the rule every 250 ms over a script of who speaks when.
function run(speakingAt: (t: number) => string[], untilMs: number, present = room, start: StageState = STAGE_START) {
  let s = start;
  const shown: Array<[number, string | null]> = [];
  for (let t = 0; t <= untilMs; t += 250) {
    const input: StageInput = { speaking: speakingAt(t), present, teacherId: 'teacher', assistantId: 'asst' };
    s = nextStage(s, input, t);
    shown.push([t, shownSpeaker(s, input)]);
  }
  return { s, shown, at: (t: number) => shown.find(([x]) => x === t)?.[1] };
}

describe('nextStage', () => {
  it('starts on the top present speaker, else the teacher, else the assistant', () => {
    const base = { teacherId: 'teacher', assistantId: 'asst' };
    expect(nextStage(STAGE_START, { ...base, speaking: ['ghost', 'a'], present: room }, 0).current).toBe('a');
    expect(nextStage(STAGE_START, { ...base, speaking: [], present: room }, 0).current).toBe('teacher');
    expect(nextStage(STAGE_START, { ...base, speaking: [], present: ['me', 'asst'] }, 0).current).toBe('asst');
    expect(nextStage(STAGE_START, { ...base, speaking: [], present: ['me'] }, 0).current).toBeNull();
  });

  it('two people alternating every 0.8 s never switch the stage', () => {
    const { shown } = run((t) => (Math.floor(t / 800) % 2 === 0 ? ['a'] : ['b']), 20_000);
    expect(new Set(shown.map(([, id]) => id))).toEqual(new Set(['a']));
  });

  it('a new speaker of 1 s takes the stage once the current one has had it 3 s', () => {
    // a from 0; b speaks from 2 s on: candidate at 2 s, 1 s of speech at 3 s, a on stage 3 s at 3 s.
    const r = run((t) => (t < 2000 ? ['a'] : ['b']), 4000);
    expect(r.at(2750)).toBe('a');
    expect(r.at(3000)).toBe('b');
  });

  it('a speaker of 1 s waits until the current one has had the stage 3 s', () => {
    const r = run((t) => (t < 250 ? ['a'] : ['b']), 4000);
    expect(r.at(2750)).toBe('a');
    expect(r.at(3000)).toBe('b');
  });

  it('silence goes back to the teacher after the hold, and a speaker who left is replaced at once', () => {
    const r = run((t) => (t < 1000 ? ['a'] : []), 4000);
    expect(r.at(2750)).toBe('a');
    expect(r.at(3000)).toBe('teacher');
    const gone = run((t) => (t < 1000 ? ['a'] : []), 1500, room);
    const after = nextStage(gone.s, { speaking: [], present: ['me', 'teacher'], teacherId: 'teacher' }, 1750);
    expect(after.current).toBe('teacher');
  });

  it('keeps the same object while nothing changes', () => {
    const input = { speaking: ['a'], present: room };
    const s1 = nextStage(STAGE_START, input, 0);
    expect(nextStage(s1, input, 250)).toBe(s1);
  });
});

describe('pageOf', () => {
  it.each([
    [[1, 2, 3, 4, 5], 2, 1, [3, 4], 1, 3],
    [[1, 2, 3, 4, 5], 2, 9, [5], 2, 3],
    [[1, 2, 3], 2, -4, [1, 2], 0, 2],
    [[], 4, 3, [], 0, 1],
    [[1, 2], 0, 1, [2], 1, 2],
  ])('%o by %i, page %i', (items, size, index, want, at, count) => {
    expect(pageOf(items, size, index)).toEqual({ items: want, index: at, count });
  });
});
