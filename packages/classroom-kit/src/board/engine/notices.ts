// The notices the engine itself gives: key, tone, whether it stays longer,
// and the base texts the screen falls back on. Screens turn keys into
// per-level wording; reject reasons and permission changes add their own.

import type { BoardNotice, NoticeTone } from './types';

export interface NoticeSpec {
  tone: NoticeTone;
  long: boolean;
  vi: string;
  en: string;
}

export const ENGINE_NOTICES = {
  bFull: {
    tone: 'warn',
    long: false,
    vi: 'Hết chỗ lưu tạm — chờ có mạng',
    en: 'Out of temporary storage — waiting for the network',
  },
  bPageDeleted: {
    tone: 'warn',
    long: true,
    vi: 'Giáo viên đã xoá trang này — nét không được lưu',
    en: 'Your teacher deleted this page — strokes were not saved',
  },
  bTeacherPage: {
    tone: 'info',
    long: false,
    vi: 'Giáo viên chuyển sang trang {{n}}',
    en: 'Your teacher moved to page {{n}}',
  },
  bFollowOff: {
    tone: 'info',
    long: false,
    vi: 'Bạn có thể tự phóng to bảng',
    en: 'You can zoom the board yourself now',
  },
  wsDoneLocked: {
    tone: 'info',
    long: false,
    vi: 'Bài đã gửi cho giáo viên — bấm “Sửa tiếp” để vẽ thêm',
    en: 'Already sent to your teacher — tap “Keep working” to draw more',
  },
} as const satisfies Record<string, NoticeSpec>;

export type EngineNoticeKey = keyof typeof ENGINE_NOTICES;

/** The text of a notice with its variables filled in. */
export function noticeText(key: EngineNoticeKey, lang: 'vi' | 'en', vars: Readonly<Record<string, string | number>> = {}): string {
  return ENGINE_NOTICES[key][lang].replace(/\{\{(\w+)\}\}/g, (_, name: string) => String(vars[name] ?? ''));
}

/** Numbers notices in the order they are given. */
export class NoticeCounter {
  private seq = 0;

  make(key: EngineNoticeKey, vars: Readonly<Record<string, string | number>> = {}): BoardNotice {
    const s = ENGINE_NOTICES[key];
    return { key, vars, tone: s.tone, long: s.long, seq: ++this.seq };
  }
}
