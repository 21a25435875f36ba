import { describe, expect, it } from 'vitest';
import { defaultRow, paletteGroups, paletteRows, plainText, rankItems, scoreItem, scoreText, wordsOf, type PaletteItem } from './palette-match';

const item = (id: string, label: string, more: Partial<PaletteItem> = {}): PaletteItem => ({ id, label, ...more });

describe('plain words', () => {
  it.each([
    ['Đếm giờ', 'dem gio', ['dem', 'gio']],
    ['Bật / tắt mic', 'bat / tat mic', ['bat', 'tat', 'mic']],
    ['Gửi cảm xúc “👍”', 'gui cam xuc “👍”', ['gui', 'cam', 'xuc']],
    ['Nhắn riêng giáo viên', 'nhan rieng giao vien', ['nhan', 'rieng', 'giao', 'vien']],
    ['Lớp 12A1', 'lop 12a1', ['lop', '12a1']],
  ])('%s', (text, plain, words) => {
    expect(plainText(text)).toBe(plain);
    expect(wordsOf(text)).toEqual(words);
  });
});

describe('scoreText', () => {
  it.each([
    ['Đếm giờ', 'dem gio', 100],
    ['Đếm giờ', 'Đếm', 100],
    ['Bật mic', 'bat m', 100],
    ['Bật mic', 'b mic', 80],
    ['Bật mic', 'mic bat', 70],
    ['Mở Chat', 'chat', 70],
    ['Tập trung', 'tt', 50],
    ['Tập trung vào bảng', 'ttv', 50],
    ['Tập trung', 'x', 0],
    ['Tập trung', 'tr', 70],
    ['Xem phím tắt', 'p', 70],
    ['Giơ tay', 'g', 100],
    ['Giơ tay', 'gt x', 0],
    ['Giơ tay', 'tay giơ xa', 0],
    ['Tắt camera', 'tc', 50],
    ['Tắt camera', 't', 100],
    ['Anything', '', 1],
  ])('%s for "%s" is %i', (text, query, score) => {
    expect(scoreText(text, wordsOf(query))).toBe(score);
  });

  it('does not match a one-letter query by initials', () => {
    // "c" is neither a prefix of the text nor of a word: only the initials "tc" hold it.
    expect(scoreText('Tắt camera', wordsOf('c'))).toBe(70);
    expect(scoreText('Bật mic', wordsOf('m'))).toBe(70);
    expect(scoreText('Xem cả lớp', wordsOf('l'))).toBe(70);
    expect(scoreText('Hỏi thầy', wordsOf('t'))).toBe(70);
    expect(scoreText('Hỏi thầy', wordsOf('x'))).toBe(0);
  });
});

describe('scoreItem and rankItems', () => {
  const hand = item('hand', 'Giơ tay', { aliases: ['phát biểu', 'xin nói', 'raise hand'] });

  it('ranks an exact alias at 85: below a label at 100, above one at 80', () => {
    const byLabel = item('a', 'Phát biểu ngay');
    const byWords = item('b', 'Bài phát biểu');
    expect(scoreItem(hand, wordsOf('phat bieu'))).toBe(85);
    const ranked = rankItems([byWords, hand, byLabel], wordsOf('phat bieu'));
    expect(ranked.map((r) => [r.item.id, r.score])).toEqual([
      ['a', 100],
      ['hand', 85],
      ['b', 70],
    ]);
  });

  it('takes the best of label and aliases, drops zero scores and keeps the given order among equals', () => {
    const items = [item('x', 'Mở Chat'), item('y', 'Đóng Chat'), item('z', 'Giơ tay'), item('w', 'Chat riêng')];
    expect(rankItems(items, wordsOf('chat')).map((r) => r.item.id)).toEqual(['w', 'x', 'y']);
    expect(scoreItem(hand, wordsOf('raise'))).toBe(85);
    expect(scoreItem(hand, wordsOf('gt'))).toBe(50);
  });
});

describe('paletteGroups', () => {
  const mic = item('mic', 'Bật mic', { keys: ['mod', 'shift', 'm'] });
  const cam = item('cam', 'Bật camera');
  const leave = item('leave', 'Rời lớp…', { danger: true });
  const keys = item('keys', 'Xem phím tắt');
  const react = item('react', 'Gửi cảm xúc “👍”', { searchOnly: true, aliases: ['cảm xúc', 'emoji'] });
  const an = item('p-an', 'Nguyễn Văn An', { section: 'people' });
  const qc = item('qc', 'Trả lời thẻ hỏi nhanh');
  const data = { items: [leave, mic, cam, keys, react, an], now: [qc, item('n2', 'Hai'), item('n3', 'Ba'), item('n4', 'Bốn')] };
  const ids = (gs: ReturnType<typeof paletteGroups>) => gs.map((g) => [g.id, g.rows.map((r) => r.item.id)]);

  it('with an empty query: three now items, recent that still exist without danger, then commands with danger last', () => {
    const groups = paletteGroups({ data, query: '', recent: ['gone', 'cam', 'leave', 'qc'] });
    expect(ids(groups)).toEqual([
      ['now', ['qc', 'n2', 'n3']],
      ['recent', ['cam', 'qc']],
      ['cmd', ['mic', 'keys', 'leave']],
    ]);
  });

  it('leaves empty groups out', () => {
    expect(ids(paletteGroups({ data: { items: [mic] }, query: '  ', recent: [] }))).toEqual([['cmd', ['mic']]]);
  });

  it('with a query: commands and people ranked, now merged in, search-only items from two words on', () => {
    expect(ids(paletteGroups({ data, query: 'cam', recent: [] }))).toEqual([['cmd', ['cam']]]);
    expect(ids(paletteGroups({ data, query: 'cam xuc', recent: [] }))).toEqual([['cmd', ['react']]]);
    expect(ids(paletteGroups({ data, query: 'tra loi', recent: [] }))).toEqual([['cmd', ['qc']]]);
    expect(ids(paletteGroups({ data, query: 'an', recent: [] }))).toEqual([['people', ['p-an']]]);
  });

  it('puts danger last among commands even when it scores higher', () => {
    const groups = paletteGroups({ data: { items: [item('a', 'Xem rõ lớp'), item('r', 'Rời lớp', { danger: true })] }, query: 'r', recent: [] });
    expect(ids(groups)).toEqual([['cmd', ['a', 'r']]]);
    expect(defaultRow(paletteRows(groups), 'r')).toBe(1);
  });

  it('in a second step lists only the step, ranked', () => {
    const step = [item('s1', 'Tắt mic của bạn'), item('s2', 'Mời nói')];
    expect(ids(paletteGroups({ data, query: '', recent: ['cam'], step }))).toEqual([['step', ['s1', 's2']]]);
    expect(ids(paletteGroups({ data, query: 'moi', recent: [], step }))).toEqual([['step', ['s2']]]);
  });

  it('selects the first row for an empty query and the best scoring (first among equals) for a query', () => {
    const rows = paletteRows(paletteGroups({ data: { items: [item('a', 'Mở Chat'), item('b', 'Chat nhóm'), item('c', 'Chat riêng')] }, query: 'chat', recent: [] }));
    expect(rows.map((r) => r.item.id)).toEqual(['b', 'c', 'a']);
    expect(defaultRow(rows, 'chat')).toBe(0);
    const mixed = paletteRows(paletteGroups({ data: { items: [item('m', 'Mở An'), item('p', 'An', { section: 'people' })] }, query: 'an', recent: [] }));
    expect(mixed.map((r) => r.item.id)).toEqual(['m', 'p']);
    expect(defaultRow(mixed, 'an')).toBe(1);
    expect(defaultRow(mixed, '')).toBe(0);
    expect(defaultRow([], 'x')).toBe(-1);
  });
});
