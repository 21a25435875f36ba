import { describe, expect, it } from 'vitest';
import { keepRuleOf, liveSessionsOf, pruneEndedLessons } from './prune';

const lesson = (state: string, sessionId: string | null) => ({ entry: { state, sessionId } });

describe('pruning queues of lessons that are over', () => {
  const recorded = { 'brd-class-old': 'ses-old', 'brd-class-now': 'ses-now' };

  it.each([
    ['a class board of a session not among today\u2019s lessons', [lesson('OPEN', 'ses-now')], 'brd-class-old', false],
    ['a class board of a live lesson', [lesson('OPEN', 'ses-now')], 'brd-class-now', true],
    ['a class board of an ended lesson', [lesson('ENDED', 'ses-now')], 'brd-class-now', false],
    ['any class board while a lesson is open without a session id', [lesson('OPEN', null)], 'brd-class-old', true],
    ['an own work board, never recorded', [], 'brd-work', true],
  ])('%s', (_n, lessons, board, kept) => {
    expect(keepRuleOf(recorded, liveSessionsOf(lessons))(board)).toBe(kept);
  });

  it('prunes both stores with one rule and answers the class boards still holding ops', async () => {
    const asked: string[] = [];
    const kept = await pruneEndedLessons([lesson('OPEN', 'ses-now')], {
      recorded: () => recorded,
      pruneQueued: async (keep) => ['brd-class-old', 'brd-class-now', 'brd-work'].filter((b) => (asked.push(b), keep(b))),
      pruneMirror: async () => {
        throw new Error('no shell');
      },
    });
    expect(kept).toEqual(['brd-class-now']);
    expect(asked).toEqual(['brd-class-old', 'brd-class-now', 'brd-work']);
  });
});
