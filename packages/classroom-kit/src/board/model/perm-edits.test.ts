import { describe, expect, it } from 'vitest';
import {
  NO_PERM,
  allState,
  ops,
  permitAll,
  permitNone,
  permitOnly,
  toggleWriter,
  type AllState,
  type Perm,
  type PermEdit,
} from '../model';

const perm = (writers: string[], auto = false): Perm => ({ ...NO_PERM, writers, auto, stage: 's', version: 4 });

describe('toggleWriter', () => {
  it.each<[string, Perm, string, boolean | undefined, PermEdit]>([
    ['ticks a student who may not write', perm(['a']), 'b', undefined, { writers: ['a', 'b'], auto: false, delta: { add: ['b'] } }],
    ['unticks a writer', perm(['a', 'b']), 'a', undefined, { writers: ['b'], auto: false, delta: { remove: ['a'] } }],
    ['unticks every copy of a repeated writer', perm(['a', 'b', 'a']), 'a', undefined, { writers: ['b'], auto: false, delta: { remove: ['a'] } }],
    ['keeps auto while unticking one', perm(['a', 'b'], true), 'b', undefined, { writers: ['a'], auto: true, delta: { remove: ['b'] } }],
    // The screen's tick may be newer than our copy of the set: the delta still goes.
    ['an explicit tick of a writer still sends the add', perm(['a']), 'a', true, { writers: ['a'], auto: false, delta: { add: ['a'] } }],
    ['an explicit untick of a non-writer still sends the remove', perm(['a']), 'b', false, { writers: ['a'], auto: false, delta: { remove: ['b'] } }],
    ['no student, no delta', perm(['a', 'a']), '', undefined, { writers: ['a'], auto: false }],
  ])('%s', (_name, p, uid, on, want) => {
    expect(toggleWriter(p, uid, on)).toEqual(want);
  });

  it('leaves the permission it was given alone', () => {
    const p = perm(['a']);
    toggleWriter(p, 'b');
    toggleWriter(p, 'a');
    expect(p.writers).toEqual(['a']);
  });
});

describe('whole-class edits', () => {
  it.each<[string, PermEdit, PermEdit]>([
    ['permitAll: every student once, and later arrivals', permitAll(['a', 'b', 'a', '']), { writers: ['a', 'b'], auto: true }],
    ['permitAll of an empty class still lets arrivals write', permitAll([]), { writers: [], auto: true }],
    ['permitNone', permitNone(), { writers: [], auto: false }],
    ['permitOnly: these students, not later arrivals', permitOnly(['c', 'c', 'd']), { writers: ['c', 'd'], auto: false }],
  ])('%s', (_name, got, want) => {
    // A whole-set change has no one-student delta.
    expect(got).toEqual(want);
  });
});

describe('allState', () => {
  it.each<[string, Perm, string[], AllState]>([
    ['every student writes', perm(['a', 'b']), ['a', 'b'], 'all'],
    ['writers beyond the class do not matter', perm(['a', 'b', 'gone']), ['a', 'b'], 'all'],
    ['some write', perm(['a']), ['a', 'b'], 'some'],
    ['a repeated writer counts once', perm(['a', 'a']), ['a', 'b'], 'some'],
    ['a repeated student counts once', perm(['a']), ['a', 'a'], 'all'],
    ['none of the class writes', perm(['gone']), ['a', 'b'], 'none'],
    ['nobody writes', NO_PERM, ['a'], 'none'],
    ['no students known, arrivals may write', perm([], true), [], 'all'],
    ['no students known, nobody may', perm([]), [], 'none'],
  ])('%s', (_name, p, students, want) => {
    expect(allState(p, students)).toBe(want);
  });

  it.each<[string, () => PermEdit, AllState]>([
    ['permitAll', () => permitAll(['a', 'b']), 'all'],
    ['permitNone', () => permitNone(), 'none'],
    ['permitOnly one', () => permitOnly(['a']), 'some'],
    ['unticking one after permitAll', () => toggleWriter({ ...NO_PERM, ...permitAll(['a', 'b']) }, 'a'), 'some'],
  ])('reads %s back as %s', (_name, edit, want) => {
    expect(allState({ ...NO_PERM, ...edit() }, ['a', 'b'])).toBe(want);
  });
});

describe('an edit as sent', () => {
  it.each<[string, PermEdit, { writers: string[]; writersAuto: boolean; add: string[]; remove: string[] }]>([
    ['a tick', toggleWriter(perm(['a']), 'b'), { writers: ['a', 'b'], writersAuto: false, add: ['b'], remove: [] }],
    ['an untick', toggleWriter(perm(['a', 'b'], true), 'a'), { writers: ['b'], writersAuto: true, add: [], remove: ['a'] }],
    ['the whole class', permitAll(['a', 'b']), { writers: ['a', 'b'], writersAuto: true, add: [], remove: [] }],
  ])('%s', (_name, e, want) => {
    const op = ops.setPermission(e.writers, e.auto, e.delta);
    expect(op.kind.case).toBe('setPermission');
    const v = op.kind.case === 'setPermission' ? op.kind.value : null;
    expect({ writers: v?.writers, writersAuto: v?.writersAuto, add: v?.add, remove: v?.remove }).toEqual(want);
  });
});
