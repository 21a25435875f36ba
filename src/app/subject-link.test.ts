import { describe, expect, it } from 'vitest';
import { linkOutcome, type LinkEntry } from './subject-link';

const entry = (e: Partial<LinkEntry>): LinkEntry => ({
  state: 'OPEN',
  subjectId: 'sub-1',
  subjectName: 'Toán',
  className: '3A',
  opensAt: null,
  ...e,
});

describe('the notice of an entry that stays home', () => {
  it.each<[string, Partial<LinkEntry>, string]>([
    ['the opening time on the school clock', { state: 'NOT_YET', opensAt: '2026-03-10T06:50:00Z' }, 'Toán · 3A chưa tới giờ học — mở lúc 13:50'],
    ['no opening time', { state: 'NOT_YET', opensAt: null }, 'Toán · 3A chưa tới giờ học — mở lúc '],
    ['an unreadable opening time', { state: 'NOT_YET', opensAt: 'soon' }, 'Toán · 3A chưa tới giờ học — mở lúc '],
    ['a class without a name', { state: 'ENDED', className: '' }, 'Buổi Toán hôm nay đã kết thúc'],
    ['no lesson today', { state: 'NO_LESSON_TODAY' }, 'Hôm nay môn Toán · 3A không có buổi học'],
  ])('%s', (_what, e, notice) => {
    expect(linkOutcome({ entry: entry(e) })).toEqual({ to: '/', notice });
  });

  it('a subject id is written into the device-check path escaped', () => {
    expect(linkOutcome({ entry: entry({ subjectId: 'a/b?c' }) }).to).toBe('/lop/a%2Fb%3Fc/kiem-tra');
  });
});
