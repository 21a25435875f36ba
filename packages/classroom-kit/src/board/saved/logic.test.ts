import { describe, expect, it } from 'vitest';
import { ALL_CLASSES, classTabs, otherDevicesText, savedCardState, savedWhen, savedWorkTitle, shownTab } from './logic';
import { savedT } from './texts';

describe('a saved work card', () => {
  it.each([
    ['nothing pending anywhere', 0, [], 'default'],
    ['pages still queued here', 2, [], 'sending'],
    ['queued here and unsent elsewhere: this device sends first', 1, ['iPad của Chi'], 'sending'],
    ['unsent parts on another device', 0, ['iPad của Chi'], 'disabled'],
    ['a blank device name counts as none', 0, ['  '], 'default'],
  ] as const)('%s → %s', (_n, localPendingPages, otherDevices, state) => {
    expect(savedCardState({ localPendingPages, otherDevices })).toBe(state);
  });

  it.each([
    [['iPad của Chi', 'Máy tính ở nhà'], 'iPad của Chi, Máy tính ở nhà'],
    [[''], 'máy khác'],
  ])('names the other devices %j as "%s"', (devices, text) => {
    expect(otherDevicesText(savedT('VI'), devices)).toBe(text);
  });
});

describe('the title of a saved work', () => {
  it.each([
    ['VI', "Teacher's board — page 3", 'Bảng của giáo viên — trang 3'],
    ['VI', 'BẢNG CỦA GIÁO VIÊN — TRANG 12', 'Bảng của giáo viên — trang 12'],
    ['EN', 'Bảng của giáo viên — trang 2', "Teacher's board — page 2"],
    ['EN', 'Teacher’s board — page 4', "Teacher's board — page 4"],
    ['VI', 'Phiếu bài tập — page 2', 'Phiếu bài tập — Trang 2'],
    ['EN', 'Phiếu bài tập — trang 5', 'Phiếu bài tập — Page 5'],
    ['VI', 'Bảng nhân 9', 'Bảng nhân 9'],
    ['VI', 'Trang 3', 'Trang 3'],
    ['VI', 'Bảng của giáo viên — trang ba', 'Bảng của giáo viên — trang ba'],
  ])('in %s, "%s" reads "%s"', (lang, title, shown) => {
    expect(savedWorkTitle(savedT(lang), title)).toBe(shown);
  });
});

describe('the day of a saved work', () => {
  it.each([
    // 07:05 UTC is 14:05 in school time; a Sunday reads "Chủ nhật".
    ['2026-09-28T07:05:00Z', 'Thứ Hai 28/9 · 14:05'],
    ['2026-09-27T16:59:00Z', 'Chủ nhật 27/9 · 23:59'],
    ['2026-09-27T17:00:00Z', 'Thứ Hai 28/9 · 00:00'],
    ['not a time', ''],
  ])('%s → "%s"', (iso, text) => {
    expect(savedWhen(iso)).toBe(text);
  });
});

describe('the class tabs', () => {
  const w = (subjectName: string, className: string) => ({ subjectName, className });
  it('counts every class after "All", in the order the list names them', () => {
    expect(classTabs([w('Toán', '3A'), w('Tiếng Việt', '3A'), w('Toán', '3A'), w(' Toán ', ' 3A ')])).toEqual([
      { id: ALL_CLASSES, count: 4 },
      { id: 'Toán 3A', count: 3 },
      { id: 'Tiếng Việt 3A', count: 1 },
    ]);
  });

  it.each([
    ['a class still listed stays chosen', 'Toán 3A', 'Toán 3A'],
    ['a class gone falls back to all', 'Mĩ thuật 3A', ALL_CLASSES],
  ])('%s', (_n, chosen, shown) => {
    expect(shownTab(classTabs([w('Toán', '3A')]), chosen)).toBe(shown);
  });
});
