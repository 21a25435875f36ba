// Decisions of the saved-work list: a card's state, its title and date
// lines, and the class tabs with their counts.

import { clipText, clipTitle, DEVICE_NAME_MAX } from '../../logic/clip-text';
import { clock, dayKey, viWeekday } from '../../logic/time';
import type { Translate } from '../screens/texts';

export interface SavedWorkData {
  workspaceId: string;
  subjectId: string;
  subjectName: string;
  className: string;
  title: string;
  /** The lesson's start, ISO time. */
  startsAt: string;
  pageCount: number;
  firstPageId: string | null;
  savedAt: string | null;
  /** Other devices that still hold unsent parts (this one excluded). */
  otherDevices: readonly string[];
  /** Pages of this work still queued on this device. */
  localPendingPages: number;
}

export type SavedCardState = 'sending' | 'disabled' | 'default';

export function savedCardState(w: Pick<SavedWorkData, 'localPendingPages' | 'otherDevices'>): SavedCardState {
  if (w.localPendingPages > 0) return 'sending';
  if (w.otherDevices.some((d) => d.trim() !== '')) return 'disabled';
  return 'default';
}

/** "Thứ Hai 28/9 · 14:05" in school time; an unreadable time reads as nothing. */
export function savedWhen(iso: string): string {
  const t = Date.parse(iso);
  if (!Number.isFinite(t)) return '';
  const [, month, day] = dayKey(t).split('-');
  return `${viWeekday(t)} ${Number(day)}/${Number(month)} · ${clock(t)}`;
}

/** "hh:mm" of a save time, or null when there is none to show. */
export function savedClock(iso: string | null): string | null {
  const t = iso ? Date.parse(iso) : NaN;
  return Number.isFinite(t) ? clock(t) : null;
}

const TEACHER_PAGE = /^(?:bảng của giáo viên — trang|teacher['’]s board — page) (\d+)$/iu;
const PAGE_SUFFIX = /^(.*\S) — (?:trang|page) (\d+)$/iu;

/** A generated page title in the current language; a PDF page's suffix rewritten; anything else as it is. */
export function savedWorkTitle(t: Translate, title: string): string {
  const own = TEACHER_PAGE.exec(title.trim());
  if (own) return t('teacherPage', { n: Number(own[1]) });
  const pdf = PAGE_SUFFIX.exec(title.trim());
  if (pdf) return `${pdf[1]} — ${t('page', { n: Number(pdf[2]) })}`;
  return title;
}

/** Subject and class as one label ("Toán 3A"). */
export function classLabel(w: Pick<SavedWorkData, 'subjectName' | 'className'>): string {
  return `${clipTitle(w.subjectName)} ${clipTitle(w.className)}`.trim();
}

export const ALL_CLASSES = '';

export interface ClassTab {
  /** The class label, `ALL_CLASSES` for every work. */
  id: string;
  count: number;
}

/** "All" first, then each class in the order its first work comes. */
export function classTabs(works: readonly Pick<SavedWorkData, 'subjectName' | 'className'>[]): ClassTab[] {
  const counts = new Map<string, number>();
  for (const w of works) {
    const c = classLabel(w);
    counts.set(c, (counts.get(c) ?? 0) + 1);
  }
  return [{ id: ALL_CLASSES, count: works.length }, ...[...counts].map(([id, count]) => ({ id, count }))];
}

/** The chosen tab while it still exists, else "All". */
export function shownTab(tabs: readonly ClassTab[], chosen: string): string {
  return tabs.some((x) => x.id === chosen) ? chosen : ALL_CLASSES;
}

/** The other devices as the hint names them. */
export function otherDevicesText(t: Translate, devices: readonly string[]): string {
  const names = devices.map((d) => clipText(d, DEVICE_NAME_MAX)).filter((d) => d.trim() !== '');
  return names.length > 0 ? names.join(', ') : t('someDevice');
}
