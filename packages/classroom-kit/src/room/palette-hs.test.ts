import { describe, expect, it, vi } from 'vitest';
import { aliasesOf, hsPalette, type HsPaletteContext } from './palette-hs';
import { kitTables } from '../i18n/tables';

const vi_ = kitTables.vi.room as Record<string, string>;
const t = (key: string, o?: Record<string, unknown>) => (vi_[key] ?? key).replace(/\{\{(\w+)\}\}/g, (_, k) => String(o?.[k] ?? ''));
const off = { on: false, busy: false, error: false, retry: false };
const on = { ...off, on: true };

function ctx(o: Partial<HsPaletteContext> = {}): HsPaletteContext {
  return {
    t,
    group: false,
    mic: { state: off, wanted: false, press: vi.fn() },
    micLocked: false,
    cam: { state: on, wanted: true, press: vi.fn() },
    openKeys: vi.fn(),
    leave: vi.fn(),
    ...o,
  };
}

const labels = (c: HsPaletteContext) => hsPalette(c).items.map((i) => i.label);
const all: Partial<HsPaletteContext> = {
  hand: { up: false, toggle: vi.fn() },
  chat: { open: true, toggle: vi.fn() },
  dmTeacher: vi.fn(),
  classmates: { shown: false, toggle: vi.fn() },
  tab: { on: 'board', pick: vi.fn() },
  react: { offered: ['THUMBS_UP', 'CLAP'], send: vi.fn() },
};

describe('the room palette', () => {
  it.each([
    ['the least a room grants', {}, ['Bật mic', 'Tắt camera', 'Xem phím tắt', 'Rời lớp…']],
    [
      'everything, in order',
      all,
      ['Bật mic', 'Tắt camera', 'Giơ tay', 'Đóng Chat', 'Nhắn riêng giáo viên', 'Xem cả lớp', 'Mở Bài của bạn', 'Gửi cảm xúc “Thích”', 'Gửi cảm xúc “Vỗ tay”', 'Xem phím tắt', 'Rời lớp…'],
    ],
    ['a locked mic and a focus lock: no mic, no leave', { micLocked: true, leave: null }, ['Tắt camera', 'Xem phím tắt']],
    ['a retrying mic reads as turning on; a busy camera as turning off', { mic: { state: { ...off, retry: true }, wanted: true, press: vi.fn() }, cam: { state: { ...off, busy: true }, wanted: true, press: vi.fn() } }, ['Bật mic', 'Tắt camera', 'Xem phím tắt', 'Rời lớp…']],
    ['the group room: mic, camera, hand, chat, sheet, leave', { ...all, group: true }, ['Bật mic', 'Tắt camera', 'Giơ tay', 'Đóng Chat', 'Xem phím tắt', 'Rời lớp…']],
    ['on the work, the tab goes to the board', { tab: { on: 'workspace', pick: vi.fn() } }, ['Bật mic', 'Tắt camera', 'Xem Bảng của giáo viên', 'Xem phím tắt', 'Rời lớp…']],
  ] as const)('%s', (_, o, want) => {
    expect(labels(ctx(o as Partial<HsPaletteContext>))).toEqual(want);
  });

  it('leave is dangerous and never recent; the hand and chat carry their keys and aliases', () => {
    const items = hsPalette(ctx(all)).items;
    const by = (id: string) => items.find((i) => i.id === id)!;
    expect(by('leave')).toMatchObject({ danger: true, noRecent: true });
    expect(by('hand')).toMatchObject({ keys: ['mod', 'shift', 'h'], aliases: ['phát biểu', 'xin nói', 'raise hand'] });
    expect(by('chat').keys).toEqual(['mod', 'shift', 'c']);
    expect(by('keys').keys).toEqual(['?']);
  });

  it('now: the mic with "invited" while the turn is open and the mic off; the quick check', () => {
    const now = hsPalette(ctx({ turnOpen: true, quickCheck: vi.fn() })).now!;
    expect(now.map((i) => [i.label, i.hint])).toEqual([
      ['Bật mic', 'giáo viên mời bạn nói'],
      ['Trả lời thẻ hỏi nhanh', undefined],
    ]);
    expect(hsPalette(ctx({ turnOpen: true, mic: { state: on, wanted: true, press: vi.fn() } })).now).toEqual([]);
  });

  it('aliases are the trimmed comma-separated parts', () => {
    expect(aliasesOf(' a, b ,, c ')).toEqual(['a', 'b', 'c']);
  });
});
