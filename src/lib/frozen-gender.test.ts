import { describe, expect, it } from 'vitest';
import { emptyFrozen, frozenGender, type Gender } from './frozen-gender';

describe('frozenGender', () => {
  it.each<[string, [string | null, string, Gender | undefined][], (Gender | undefined)[]]>([
    ['keeps the first gender of a stay', [['s1', 'gv', 'FEMALE'], ['s1', 'gv', 'MALE']], ['FEMALE', 'FEMALE']],
    ['does not remember an absent gender', [['s1', 'gv', undefined], ['s1', 'gv', 'MALE'], ['s1', 'gv', 'FEMALE']], [undefined, 'MALE', 'MALE']],
    ['remembers a null gender', [['s1', 'gv', null], ['s1', 'gv', 'MALE']], [null, null]],
    ['keeps each person apart', [['s1', 'gv', 'MALE'], ['s1', 'tg', 'FEMALE'], ['s1', 'gv', 'FEMALE']], ['MALE', 'FEMALE', 'MALE']],
    ['a new stay takes the new gender', [['s1', 'gv', 'MALE'], ['s2', 'gv', 'FEMALE'], ['s2', 'gv', 'MALE']], ['MALE', 'FEMALE', 'FEMALE']],
    ['leaving the scope forgets all', [['s1', 'gv', 'MALE'], [null, 'gv', 'FEMALE'], ['s1', 'gv', 'FEMALE']], ['MALE', 'FEMALE', 'FEMALE']],
  ])('%s', (_what, calls, want) => {
    const memo = emptyFrozen();
    expect(calls.map(([scope, id, g]) => frozenGender(memo, scope, id, g))).toEqual(want);
  });
});
