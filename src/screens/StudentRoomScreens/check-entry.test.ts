import { CombinedGraphQLErrors } from '@apollo/client/errors';
import { describe, expect, it } from 'vitest';
import { checkEntryOf, type EntryRead } from './check-entry';

const refused = (reason: string) => new CombinedGraphQLErrors({ errors: [{ message: 'x', extensions: { code: 'FORBIDDEN', reason } }] });
// 2026-03-09 10:00 at school (UTC+7): a Monday.
const NOW = Date.parse('2026-03-09T03:00:00Z');
const next = { subjectId: 's', subjectName: 'Toán', className: '3A', date: '2026-03-10', startsAt: '2026-03-10T01:00:00Z', endsAt: '2026-03-10T01:45:00Z' };
const entry = (state: string, more: Record<string, unknown> = {}) =>
  ({ entry: { state, subjectName: 'Toán', className: '3A', opensAt: null, next: null, ...more } as never }) as EntryRead;
const line = (when: string) => `Buổi tiếp theo: ${when}`;

const LINK_GONE = { kind: 'info', title: 'Liên kết không đúng hoặc đã hết hạn', text: 'Kiểm tra lại liên kết, hoặc xin liên kết mới từ nhà trường.' };
const FORBIDDEN = { kind: 'info', title: 'Bạn không thuộc lớp này nên chưa vào được. Nếu có nhầm lẫn, hãy hỏi giáo viên.' };

describe('what the device check does with the entry it read', () => {
  it.each<[string, EntryRead, boolean, unknown]>([
    ['forbidden, signed in', { error: refused('ROOM_FORBIDDEN') }, false, { go: 'home', banner: FORBIDDEN, dropLink: false }],
    ['forbidden, link session: the link goes too', { error: refused('ROOM_FORBIDDEN') }, true, { go: 'home', banner: LINK_GONE, dropLink: true }],
    ['no entry, link session: the link goes too', { entry: null }, true, { go: 'home', banner: LINK_GONE, dropLink: true }],
    ['no entry, signed in: home without a banner', { entry: null }, false, { go: 'home', dropLink: false }],
    ['a revoked link: its own text, the scope is the link page’s', { error: refused('LINK_REVOKED') }, true, { go: 'home', banner: { kind: 'info', title: 'Buổi học đã bị huỷ' }, dropLink: false }],
    ['a network failure stays for the retry', { error: new Error('offline') }, false, { go: 'stay' }],
    ['open', entry('OPEN'), false, { go: 'stay' }],
    ['locked stays on the check', entry('ROOM_LOCKED'), false, { go: 'stay' }],
    ['removed', entry('REMOVED'), false, { go: 'removed' }],
  ])('%s', (_n, read, link, expected) => {
    expect(checkEntryOf(read, link, NOW, line)).toEqual(expected);
  });

  it('ended and no lesson today name the next lesson as the home screen does', () => {
    const ended = checkEntryOf(entry('ENDED', { next }), false, NOW, line);
    expect(ended).toEqual({
      go: 'home',
      banner: { kind: 'info', title: 'Buổi Toán · 3A hôm nay đã kết thúc', text: 'Buổi tiếp theo: ngày mai (Thứ Ba 10/3) lúc 08:00 — Toán · 3A' },
      dropLink: false,
    });
    const none = checkEntryOf(entry('NO_LESSON_TODAY', { next: { ...next, date: '2026-03-13', startsAt: '2026-03-13T07:30:00Z' } }), false, NOW, line);
    expect(none.go === 'home' && none.banner?.text).toBe('Buổi tiếp theo: Thứ Sáu 13/3 lúc 14:30 — Toán · 3A');
    const bare = checkEntryOf(entry('ENDED'), false, NOW, line);
    expect(bare.go === 'home' && bare.banner?.text).toBeUndefined();
  });
});
