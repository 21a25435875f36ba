import { describe, expect, it } from 'vitest';
import {
  filterRows,
  optionTags,
  pageItemOf,
  materialBoardOf,
  materialPageItem,
  parseReviewSearch,
  presenceOf,
  searchOf,
  staffSecondsOf,
  tabOrDefault,
  urlRefreshDelay,
  itemSegment,
  quizCellOf,
  quizRunPercent,
  scoreTone,
} from './logic';

describe('review address', () => {
  it.each([
    [{ tab: 'students' }, { tab: 'students' }],
    [{ tab: 'nope', arrival: 'sometimes' }, {}],
    [{ q: 42 }, { q: '42' }],
    [{ q: true }, { q: 'true' }],
    [{ q: '   ' }, {}],
    [{ q: { a: 1 } }, {}],
    [{ q: 'x'.repeat(120), arrival: 'leftEarly' }, { q: 'x'.repeat(80), arrival: 'leftEarly' }],
  ])('%j reads as %j', (raw, want) => {
    expect(parseReviewSearch(raw)).toEqual(want);
  });

  it.each([
    ['student', 'students', 'board'],
    ['student', 'quiz', 'quiz'],
    ['staff', undefined, 'students'],
    ['staff', 'teachers', 'teachers'],
  ] as const)('%s asking for %s gets %s', (audience, tab, want) => {
    expect(tabOrDefault(audience, tab)).toBe(want);
  });

  it('never writes defaults', () => {
    expect(searchOf('student', 'board', 'all', '  ')).toEqual({});
    expect(searchOf('staff', 'board', 'late', 'An')).toEqual({ tab: 'board', arrival: 'late', q: 'An' });
  });
});

describe('signed address refresh', () => {
  const now = Date.parse('2026-11-05T03:00:00Z');
  const at = (s: number) => new Date(now + s * 1000).toISOString();
  it.each([
    [at(100), 70_000],
    [at(10), 5_000],
    [at(3600), 240_000],
    ['soon', 240_000],
    [null, 240_000],
  ])('expiry %s → %d ms', (expiry, ms) => {
    expect(urlRefreshDelay(expiry, now)).toBe(ms);
  });
});

describe('item ids', () => {
  it.each([
    ['board:b1:p1', { kind: 'board', boardId: 'b1', pageId: 'p1' }],
    ['workspace:w:p', { kind: 'workspace', boardId: 'w', pageId: 'p' }],
    ['group:g:p', { kind: 'group', boardId: 'g', pageId: 'p' }],
    ['material:t:p', { kind: 'material', boardId: 't', pageId: 'p' }],
    ['material:t', null],
    ['board:a:b:c', null],
    ['board::p', null],
    ['sticker:a:b', null],
  ])('%s', (id, ref) => {
    expect(pageItemOf(id)).toEqual(ref);
  });

  it('names the tab board of a material file and refuses page ids that would break the grammar', () => {
    expect(materialBoardOf('material:tab9')).toBe('tab9');
    expect(materialBoardOf('material:tab9:p')).toBeNull();
    expect(materialPageItem('tab9', 'p:1')).toBeNull();
    expect(itemSegment('board:b 1:p/2')).toBe('board%3Ab%201%3Ap%2F2');
  });
});

describe('quiz option tags', () => {
  it.each([
    [false, [1], { index: 1, isCorrect: true }, ['chose']],
    [false, [], { index: 1, isCorrect: true }, []],
    [true, [1], { index: 1, isCorrect: true }, ['choseRight']],
    [true, [1], { index: 1, isCorrect: false }, ['choseWrong']],
    [true, [2], { index: 1, isCorrect: true }, ['correct']],
    [true, null, { index: 1, isCorrect: false }, []],
  ])('key %s, chose %j, option %j', (keyVisible, myChoice, option, tags) => {
    expect(optionTags({ keyVisible, myChoice }, option)).toEqual(tags);
  });
});

describe('attendance', () => {
  it.each([
    [{ present: 27, rosterTotal: 0, totalStudents: 30 }, { den: 30, percent: 90 }],
    [{ present: 27, rosterTotal: 25, totalStudents: 30 }, { den: 25, percent: 100 }],
    [{ present: 0, rosterTotal: 0, totalStudents: 0 }, { den: 0, percent: 0 }],
  ])('presence of %j', (s, want) => {
    expect(presenceOf(s)).toEqual(want);
  });

  const t = (m: number) => new Date(Date.parse('2026-11-05T01:00:00Z') + m * 60_000).toISOString();
  it.each([
    ['closed intervals', [{ joinedAt: t(0), leftAt: t(10) }, { joinedAt: t(20), leftAt: t(30) }], t(30), t(60), 20 * 60],
    ['open one runs to the last leave', [{ joinedAt: t(0), leftAt: null }], t(40), t(60), 40 * 60],
    ['open one without a leave runs to the end', [{ joinedAt: t(0) }], null, t(60), 60 * 60],
    ['rejoined and stayed runs to the end', [{ joinedAt: t(0), leftAt: t(10) }, { joinedAt: t(20), leftAt: null }], t(10), t(60), 50 * 60],
    ['negative spans count nothing', [{ joinedAt: t(10), leftAt: t(5) }], t(5), t(60), 0],
  ])('%s', (_name, intervals, lastLeft, end, seconds) => {
    expect(staffSecondsOf(intervals, lastLeft, end)).toBe(seconds);
  });

  it('has no time without intervals', () => {
    expect(staffSecondsOf([], null, t(60))).toBeNull();
  });

  it('filters by label and name, then sorts by the given name', () => {
    const rows = [
      { displayName: 'Trần Văn Bình', arrival: 'ON_TIME', present: true },
      { displayName: 'Lê Thị An', arrival: 'LATE', present: true, leftEarlyMinutes: 5 },
      { displayName: 'Đỗ Minh Anh', arrival: 'EARLY', present: true },
      { displayName: 'Phạm Đức', arrival: 'ON_TIME', present: false },
    ];
    const names = (f: Parameters<typeof filterRows>[1], q = '') => filterRows(rows, f, q).map((r) => r.displayName);
    expect(names('all')).toEqual(['Lê Thị An', 'Đỗ Minh Anh', 'Trần Văn Bình', 'Phạm Đức']);
    expect(names('on')).toEqual(['Đỗ Minh Anh', 'Trần Văn Bình']);
    expect(names('absent')).toEqual(['Phạm Đức']);
    expect(names('leftEarly')).toEqual(['Lê Thị An']);
    expect(names('all', 'do')).toEqual(['Đỗ Minh Anh']);
  });
});

describe('staff quiz figures', () => {
  it.each([
    [{ submitted: 20, total: 25, questions: [{ correctStudents: 14 }, { correctStudents: 6 }] }, 50],
    [{ submitted: 0, total: 25, questions: [] }, 0],
    [{ submitted: 4, total: 4, questions: [{ correctStudents: 4 }] }, 100],
  ])('%j is %d % right', (run, p) => {
    expect(quizRunPercent(run)).toBe(p);
  });

  it.each([
    [70, 'good'],
    [69, 'fair'],
    [40, 'fair'],
    [39, 'poor'],
  ] as const)('%d % is %s', (p, tone) => {
    expect(scoreTone(p)).toBe(tone);
  });

  it('marks a skipped question only for a student who answered something', () => {
    const some = [{ itemNo: 1, answered: true, correct: true }];
    expect([quizCellOf(some, 1), quizCellOf(some, 2), quizCellOf([], 1), quizCellOf([{ itemNo: 1, answered: true, correct: false }], 1)]).toEqual(['right', 'skipped', 'absent', 'wrong']);
  });
});
