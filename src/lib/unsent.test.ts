import { describe, expect, it } from 'vitest';
import { checkUnsent, unsentKeeper } from './unsent';
import type { EntryState } from '../api';

const lesson = (state: EntryState, sessionId: string | null) => ({ entry: { state, sessionId } });
const MAP = { 'brd-ended': 's-ended', 'brd-open': 's-open', 'brd-yesterday': 's-gone' };

describe('which queued boards are kept', () => {
  it.each<[string, ReturnType<typeof lesson>[], string, boolean]>([
    ['own work', [lesson('ENDED', 's-ended')], 'brd-own', true],
    ['an ended session', [lesson('ENDED', 's-ended')], 'brd-ended', false],
    ['an open session', [lesson('OPEN', 's-open')], 'brd-open', true],
    ['a session missing from today (past midnight)', [lesson('ENDED', 's-ended')], 'brd-yesterday', true],
    ['an ended session while a lesson is open without id', [lesson('ENDED', 's-ended'), lesson('OPEN', null)], 'brd-ended', true],
  ])('%s', (_, lessons, board, kept) => {
    expect(unsentKeeper(lessons, MAP)(board)).toBe(kept);
  });
});

describe('the unsent check', () => {
  const store = (boards: string[]) => {
    let held = [...boards];
    return async (keep: (b: string) => boolean) => (held = held.filter(keep));
  };
  it('drops the ended board from both stores and warns only for shared boards left', async () => {
    const deps = { boardSessions: () => MAP, pruneQueued: store(['brd-ended', 'brd-own']), pruneMirror: store(['brd-ended']) };
    expect(await checkUnsent([lesson('ENDED', 's-ended')], deps)).toBe(false);
    const open = { boardSessions: () => MAP, pruneQueued: store(['brd-open']), pruneMirror: store([]) };
    expect(await checkUnsent([lesson('OPEN', 's-open')], open)).toBe(true);
  });
  it('a failing store does not fail the check', async () => {
    const deps = { boardSessions: () => MAP, pruneQueued: () => Promise.reject(new Error('idb')), pruneMirror: store(['brd-open']) };
    expect(await checkUnsent([lesson('OPEN', 's-open')], deps)).toBe(true);
  });
});
