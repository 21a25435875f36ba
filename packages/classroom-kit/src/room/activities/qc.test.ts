import { describe, expect, it } from 'vitest';
import { qcBars, qcEndCard, qcKeyValue, qcOptions, qcTop, visibleCounts } from './qc';

describe('quick check options', () => {
  it.each([
    ['EMOJI3', 0, 'KID', ['1', '2', '3']],
    ['EMOJI3', 0, 'LITTLE', ['1', '2', '3']],
    ['CONFIDENCE5', 0, 'TEEN', ['1', '2', '3', '4', '5']],
    ['CONFIDENCE5', 0, 'LITTLE', null],
    ['NUMBER', 2, 'KID', ['1', '2']],
    ['NUMBER', 8, 'KID', ['1', '2', '3', '4', '5', '6', '7', '8']],
    ['NUMBER', 9, 'KID', null],
    ['NUMBER', 1, 'KID', null],
    ['LETTER', 4, 'SENIOR', ['A', 'B', 'C', 'D']],
    ['LETTER', 0, 'SENIOR', null],
    ['SLIDER', 4, 'KID', null],
  ] as const)('%s with %i options for %s', (kind, n, band, marks) => {
    expect(qcOptions(kind, n, band)?.map((o) => o.mark) ?? null).toEqual(marks);
  });

  it('names the emoji and the scale by their texts', () => {
    expect(qcOptions('EMOJI3', 0)!.map((o) => [o.textKey, o.picture, o.tone])).toEqual([
      ['actQcGot', 'smiling-face-with-smiling-eyes', 'ok'],
      ['actQcUnsure', 'neutral-face', 'mid'],
      ['actQcLost', 'confused-face', 'low'],
    ]);
    expect(qcOptions('CONFIDENCE5', 0)!.map((o) => o.textKey)).toEqual(['actQcConfLow', 'actQcConf2', 'actQcConf3', 'actQcConf4', 'actQcConfHigh']);
  });
});

describe('the class chart', () => {
  it('rounds percentages of all answers and scales to the tallest column', () => {
    const bars = qcBars(qcOptions('EMOJI3', 0)!, [1, 2, 0]);
    expect(bars.map((b) => [b.count, b.pct, b.fill])).toEqual([[1, 33, 0.5], [2, 67, 1], [0, 0, 0]]);
    expect(qcBars(qcOptions('EMOJI3', 0)!, []).map((b) => b.pct)).toEqual([0, 0, 0]);
  });

  it.each([
    [[3, 1, 0], 1],
    [[2, 2, 1], null],
    [[0, 0, 0], null],
    [[0, 1, 4, 4, 5], 5],
  ])('the strict top of %j is %s', (counts, top) => {
    expect(qcTop(counts)).toBe(top);
  });
});

describe('the privacy of counts', () => {
  it.each([
    [0, false, []],
    [2, false, [1, 2]],
    [0, true, [1, 2]],
  ])('my value %i, ended %s', (myValue, ended, seen) => {
    expect(visibleCounts({ myValue, ended, counts: [1, 2] })).toEqual(seen);
  });
});

describe('keys 1…N', () => {
  const k = (key: string, mods: Partial<{ ctrlKey: boolean; metaKey: boolean; altKey: boolean }> = {}) => ({ key, ctrlKey: false, metaKey: false, altKey: false, ...mods });
  it.each([
    [k('1'), 3, false, 1],
    [k('3'), 3, false, 3],
    [k('4'), 3, false, null],
    [k('0'), 3, false, null],
    [k('a'), 3, false, null],
    [k('2', { ctrlKey: true }), 3, false, null],
    [k('2', { metaKey: true }), 3, false, null],
    [k('2', { altKey: true }), 3, false, null],
    [k('2'), 3, true, null],
  ])('%j of %i, typing %s', (e, n, typing, v) => {
    expect(qcKeyValue(e, n, typing)).toBe(v);
  });
});

describe('the card after the end', () => {
  const o = { sawOpen: true, chosen: false, failed: false, shared: false, hasCounts: false };
  it.each([
    ['never seen open', { ...o, sawOpen: false, chosen: true }, null],
    ['a failed send', { ...o, chosen: true, failed: true }, { kind: 'late', ms: 4_000 }],
    ['chosen', { ...o, chosen: true }, { kind: 'thanks', chart: false, ms: 5_000 }],
    ['chosen and shared', { ...o, chosen: true, shared: true, hasCounts: true }, { kind: 'thanks', chart: true, ms: 15_000 }],
    ['shared without counts', { ...o, chosen: true, shared: true }, { kind: 'thanks', chart: false, ms: 5_000 }],
    ['only seen through sharing', { ...o, shared: true, hasCounts: true }, { kind: 'shared', ms: 15_000 }],
    ['neither chosen nor shared', o, null],
  ] as const)('%s', (_, input, card) => {
    expect(qcEndCard(input)).toEqual(card);
  });
});
