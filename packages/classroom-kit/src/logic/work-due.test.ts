import { describe, expect, it } from 'vitest';
import { clockOf, dueCrossing, dueStep, dueTone, type DuePage } from './work-due';

const MIN = 60_000;

describe('the due clock', () => {
  it.each([
    [400, '0:01'],
    [59_001, '1:00'],
    [-61_000, '1:01'],
    [65 * MIN, '1:05:00'],
    [0, '0:00'],
  ])('%d ms reads %s', (ms, text) => expect(clockOf(ms)).toBe(text));

  it.each([
    [-1, 'over'],
    [0, 'danger'],
    [MIN, 'danger'],
    [MIN + 1, 'warn'],
    [5 * MIN, 'warn'],
    [5 * MIN + 1, 'ok'],
  ])('%d ms left is %s', (ms, tone) => expect(dueTone(ms)).toBe(tone));

  it.each<[number | undefined, number, string | null]>([
    [1_000, -1, 'over'],
    [0, -1, 'over'],
    [-1, -2_000, null],
    [MIN + 1, MIN, 'urgent'],
    [MIN, 30_000, null],
    [5 * MIN + 1, 4 * MIN, 'warn'],
    [6 * MIN, 30_000, 'urgent'],
    [undefined, 3 * MIN, 'warn'],
    [undefined, 10 * MIN, null],
  ])('from %s to %d crosses %s', (before, now, want) => expect(dueCrossing(before, now)).toBe(want));
});

describe('due warnings over the pages', () => {
  const page = (o: Partial<DuePage>): DuePage => ({ id: 'p', assigned: true, dueAtMs: 10 * MIN, ...o });
  const run = (looks: { pages: DuePage[]; at: number }[]) => {
    let seen = new Map<string, number>();
    const out: string[] = [];
    for (const l of looks) {
      const r = dueStep(seen, l.pages, l.at);
      seen = r.seen;
      out.push(r.crossed.map((c) => `${c.pageId}:${c.crossing}`).join(','));
    }
    return out;
  };

  it.each<[string, { pages: DuePage[]; at: number }[], string[]]>([
    ['a page first seen with 3 min left warns once', [{ pages: [page({})], at: 7 * MIN }, { pages: [page({})], at: 7 * MIN + 1_000 }], ['p:warn', '']],
    ['the minute and the end are each told once', [4, 8.5, 9.5, 9.6, 10.01, 10.5].map((m) => ({ pages: [page({})], at: m * MIN })), ['', 'p:warn', 'p:urgent', '', 'p:over', '']],
    ['done, withdrawn and unassigned pages say nothing', [{ pages: [page({ doneAtMs: 1 }), page({ id: 'w', withdrawn: true }), page({ id: 'f', assigned: false })], at: 9 * MIN }], ['']],
    ['a page that left the list and comes back counts as new', [{ pages: [page({})], at: 7 * MIN }, { pages: [], at: 7 * MIN }, { pages: [page({})], at: 7 * MIN }], ['p:warn', '', 'p:warn']],
  ])('%s', (_n, looks, want) => expect(run(looks)).toEqual(want));
});
