import { describe, expect, it } from 'vitest';
import { starFlights, starGiverId, starToastStep, tileStarsOf, type StarToast } from './stars';
import type { StarEntryView, StarsView } from './types';

const e = (id: string, givenBy: string): StarEntryView => ({ id, studentId: 'me', reason: 'DID_WELL', givenAt: '', givenBy });

describe('star announcements', () => {
  it('merges gifts within the batch, ignores a repeated id, and a star taken back lowers the count', () => {
    const steps: [string, number, 'DID_WELL' | 'SPOKE_WELL', number, number | null, string[]][] = [
      ['s1', 1, 'DID_WELL', 0, 1, ['DID_WELL']],
      ['s1', 1, 'DID_WELL', 500, 1, ['DID_WELL']],
      ['s2', 1, 'SPOKE_WELL', 3_000, 2, ['DID_WELL', 'SPOKE_WELL']],
      ['s3', 1, 'DID_WELL', 4_000, 3, ['DID_WELL', 'SPOKE_WELL']],
      ['s2', -1, 'SPOKE_WELL', 4_500, 2, ['DID_WELL', 'SPOKE_WELL']],
      ['s1', -1, 'DID_WELL', 4_600, 1, ['DID_WELL', 'SPOKE_WELL']],
      ['s3', -1, 'DID_WELL', 4_700, null, []],
    ];
    let toast: StarToast | null = null;
    for (const [starId, delta, reason, now, n, reasons] of steps) {
      toast = starToastStep(toast, { starId, delta, reason }, now);
      expect(toast?.n ?? null).toBe(n);
      if (toast) expect(toast.reasons).toEqual(reasons);
    }
  });

  it('a gift after the batch ended opens a new one', () => {
    const a = starToastStep(null, { starId: 's1', delta: 1, reason: 'DID_WELL' }, 0)!;
    expect(starToastStep(a, { starId: 's2', delta: 1, reason: 'IMPROVED' }, 5_000)).toMatchObject({ n: 1, reasons: ['IMPROVED'], untilMs: 10_000 });
    expect(starToastStep(a, { starId: 's2', delta: 1, reason: 'IMPROVED' }, 4_999)).toMatchObject({ n: 2, untilMs: 9_999 });
  });
});

describe('the giver', () => {
  const lead = { id: 'gv', call: 'Cô Lan', lead: true };
  const assistant = { id: 'tg', call: 'Thầy Nam', lead: false };
  it.each([
    ['one giver found for every star', ['a', 'b'], [e('a', 'tg'), e('b', 'tg')], [lead, assistant], 'tg'],
    ['two givers, with an assistant', ['a', 'b'], [e('a', 'tg'), e('b', 'gv')], [lead, assistant], null],
    ['a star not in the recent list, with an assistant', ['a', 'z'], [e('a', 'gv')], [lead, assistant], null],
    ['a star not found, no assistant', ['z'], [], [lead], 'gv'],
    ['two givers, no assistant', ['a', 'b'], [e('a', 'x'), e('b', 'gv')], [lead], 'gv'],
  ] as const)('%s', (_, ids, recent, staff, who) => {
    expect(starGiverId(ids, recent, staff)).toBe(who);
  });
});

describe('flights', () => {
  const view = (myCount: number, counts: [string, number][]): StarsView => ({
    visibility: 'ALL', myCount, counts: counts.map(([accountId, count]) => ({ accountId, count })), total: 0, recent: [], mine: [],
  });
  it('the first read is a baseline; rises fly, at most two; falls do nothing', () => {
    expect(starFlights(null, view(1, [['b', 3]]), 'me')).toEqual([]);
    expect(starFlights(view(1, [['b', 3], ['c', 2]]), view(2, [['b', 8], ['c', 1], ['d', 1]]), 'me')).toEqual([
      { accountId: 'b', n: 2 },
      { accountId: 'd', n: 1 },
      { accountId: 'me', n: 1 },
    ]);
  });
});

describe('stars on tiles', () => {
  const view = (visibility: 'ALL' | 'SELF' | 'OFF', myCount: number): StarsView => ({
    visibility, myCount, counts: [{ accountId: 'b', count: 3 }, { accountId: 'me', count: myCount }], total: 0, recent: [], mine: [],
  });
  it.each([
    ['ALL', 2, 'b', 3],
    ['ALL', 2, 'c', null],
    ['ALL', 2, 'me', 2],
    ['ALL', 0, 'me', null],
    ['SELF', 2, 'b', null],
    ['SELF', 2, 'me', 2],
    ['OFF', 2, 'me', null],
    ['OFF', 2, 'b', null],
  ] as const)('%s with my %i: the tile of %s shows %s', (vis, mine, id, n) => {
    expect(tileStarsOf(view(vis, mine), id, 'me')).toBe(n);
  });
});
