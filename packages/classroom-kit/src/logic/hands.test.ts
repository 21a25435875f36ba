import { describe, expect, it } from 'vitest';
import type { HandView } from '../room/props';
import { GROUPS_LOWER_START, handNo, loweredByGroupsStep, orderHands, teacherMayHaveLowered, type GroupsLowerState, type LowerFacts } from './hands';

const hand = (accountId: string, position: number, raisedAt: string): HandView => ({ accountId, fullName: accountId, raisedAt, position, pin: null });

describe('the hand queue', () => {
  const hands = [hand('c', 2, '2026-01-01T08:00:03Z'), hand('a', 1, '2026-01-01T08:00:05Z'), hand('b', 2, '2026-01-01T08:00:01Z')];
  it('orders by position, ties by the time raised', () => {
    expect(orderHands(hands).map((h) => h.accountId)).toEqual(['a', 'b', 'c']);
  });
  it.each([
    ['a', 1],
    ['b', 2],
    ['c', 3],
    ['nobody', 0],
  ])('%s has place %i', (id, no) => expect(handNo(hands, id)).toBe(no));
});

describe('a dropped hand may be the teacher’s doing', () => {
  const base: LowerFacts = { now: 100_000, ownLowerAt: null, atBoard: false, groups: false, calledAt: null };
  it.each<[string, Partial<LowerFacts>, boolean]>([
    ['nothing else explains it', {}, true],
    ['the student pressed lower 4.9 s ago', { ownLowerAt: 95_100 }, false],
    ['the student pressed lower 5 s ago', { ownLowerAt: 95_000 }, true],
    ['the student is at the board', { atBoard: true }, false],
    ['the class splits into groups', { groups: true }, false],
    ['an invitation came 1 s ago', { calledAt: 99_000 }, false],
    ['an invitation came 1.5 s ago', { calledAt: 98_500 }, true],
  ])('%s', (_n, over, may) => expect(teacherMayHaveLowered({ ...base, ...over })).toBe(may));
});

describe('lowered because the class split into groups', () => {
  const run = (steps: [boolean, boolean][]) => {
    let s: GroupsLowerState = GROUPS_LOWER_START;
    const said: boolean[] = [];
    for (const [raised, running] of steps) {
      const r = loweredByGroupsStep(s, raised, running);
      s = r.next;
      said.push(r.say);
    }
    return said;
  };
  it.each<[string, [boolean, boolean][], boolean[]]>([
    ['groups first, then the hand list', [[true, false], [true, true], [false, true]], [false, false, true]],
    ['the hand list first, then groups', [[true, false], [false, false], [false, true]], [false, false, true]],
    ['both in one update', [[true, false], [false, true]], [false, true]],
    ['a hand lowered with no groups', [[true, false], [false, false], [false, false]], [false, false, false]],
    ['groups starting with no hand up', [[false, false], [false, true]], [false, false]],
    ['a hand lowered while groups already run', [[true, true], [false, true]], [false, true]],
  ])('%s', (_n, steps, said) => expect(run(steps)).toEqual(said));
});
