// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useLoweredByGroups, useLoweredByTeacher } from './use-lowered';

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(100_000);
});
afterEach(() => vi.useRealTimers());

interface Facts {
  handUp: boolean;
  groups: boolean;
  ownLowerAt: number | null;
  calledAt: number | null;
}

/** Both rules over the same facts, as the room runs them; what they said, in order. */
function rig() {
  const said: string[] = [];
  let facts: Facts = { handUp: true, groups: false, ownLowerAt: null, calledAt: null };
  const h = renderHook(
    (f: Facts) => {
      useLoweredByTeacher({ ...f, atBoard: false, tell: () => said.push('teacher') });
      useLoweredByGroups(f.handUp, f.groups, () => said.push('groups'));
    },
    { initialProps: facts },
  );
  return { said, set: (f: Partial<Facts>) => h.rerender((facts = { ...facts, ...f })) };
}

describe('why the raised hand went down', () => {
  it.each<[string, Partial<Facts>[], string[]]>([
    ['the teacher lowered it', [{ handUp: false }], ['teacher']],
    ['the hand list first, then the groups', [{ handUp: false }, { groups: true }], ['groups']],
    ['the groups first, then the hand list', [{ groups: true }, { handUp: false }], ['groups']],
    ['the student lowered it', [{ handUp: false, ownLowerAt: 99_000 }], []],
    ['an invitation to speak came with it', [{ handUp: false, calledAt: 99_800 }], []],
    ['an invitation came while it settled', [{ handUp: false }, { calledAt: 100_500 }], []],
  ])('%s', async (_n, steps, said) => {
    const r = rig();
    for (const s of steps) {
      act(() => r.set(s));
      await act(() => vi.advanceTimersByTimeAsync(500));
    }
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(r.said).toEqual(said);
  });
});
