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
  bLiveCut: {
    tone: 'info',
    long: false,
    vi: 'Nét đang vẽ của {{name}} đã bị huỷ',
    en: "{{name}}'s stroke in progress was dropped",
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
  bViewLockedHint: {
    tone: 'info',
    long: false,
    vi: 'Giáo viên đang dẫn bảng — bạn xem cùng cả lớp',
    en: "Your teacher is leading the board — they'll zoom for the whole class",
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
  // Undo, pages and clears.
  bRestoredPage: { tone: 'ok', long: false, vi: 'Đã khôi phục nét của trang {{n}}', en: 'Restored the ink on page {{n}}' },
  bCleared: { tone: 'ok', long: false, vi: 'Đã dọn trang {{n}}', en: 'Page {{n}} cleared' },
  // The limit differs by board (50, 50 plus the file's pages, or 200): the notice names it.
  bPageLimit: { tone: 'info', long: false, vi: 'Bảng đã đủ {{limit}} trang', en: 'The board already has {{limit}} pages' },
  bOnePage: {
    tone: 'info',
    long: false,
    vi: 'Bảng cần ít nhất một trang — dùng Dọn trang',
    en: 'The board needs at least one page — use Clear page',
  },
  wsAssignedKeep: { tone: 'info', long: false, vi: 'Trang giáo viên giao không xoá được', en: "Pages from your teacher can't be deleted" },
  mediaSourceKeep: {
    tone: 'info',
    long: false,
    vi: 'Trang của tệp không xoá được — chỉ xoá được trang thêm',
    en: "File pages can't be deleted — only added pages can",
  },
  bDeleted: { tone: 'ok', long: false, vi: 'Đã xoá trang', en: 'Page deleted' },
  bPageClearedBy: { tone: 'info', long: false, vi: '{{name}} đã dọn trang này', en: '{{name}} cleared this page' },
  bPageClearedT: { tone: 'info', long: false, vi: 'Giáo viên đã dọn trang này', en: 'Your teacher cleared this page' },
  bClearedMineBy: {
    tone: 'warn',
    long: true,
    vi: '{{name}} đã xoá phần vẽ của bạn ở trang này',
    en: '{{name}} erased your drawing on this page',
  },
  bClearedMine: {
    tone: 'warn',
    long: true,
    vi: 'Giáo viên đã xoá phần vẽ của bạn ở trang này',
    en: 'Your teacher erased your drawing on this page',
  },
  bPermGrantedN: { tone: 'ok', long: false, vi: 'Đã cho {{count}} em viết', en: '{{count}} students can now write' },
  bPermRevokedN: { tone: 'ok', long: false, vi: 'Đã tắt quyền viết của {{count}} em', en: 'Took writing access from {{count}} students' },
  bBackSeatDone: { tone: 'ok', long: false, vi: '{{name}} đã về chỗ', en: '{{name}} is back in their seat' },
  bLate: {
    tone: 'info',
    long: true,
    vi: '{{name}} vừa gửi phần vẽ lúc mất mạng (trang {{pages}})',
    en: '{{name}} just sent what they drew offline (page {{pages}})',
  },
  // Refusals and permission changes.
  groupsNotMine: { tone: 'info', long: false, vi: 'Bạn chỉ sửa được nét của mình', en: 'You can only change your own strokes' },
  bObjDeleted: { tone: 'info', long: false, vi: 'Giáo viên đã xoá nét này', en: 'Your teacher erased this stroke' },
  bClosed: { tone: 'info', long: true, vi: 'Buổi học đã kết thúc — bảng chỉ xem', en: 'Class has ended — board is view only' },
  bClearUndoExpired: { tone: 'info', long: false, vi: 'Đã quá thời gian hoàn tác', en: 'Too late to undo' },
  bRevokedLost: {
    tone: 'warn',
    long: true,
    vi: 'Giáo viên đã tắt quyền viết của bạn nên phần vừa vẽ chưa được lưu. Cần viết tiếp, bạn bấm Giơ tay nhé.',
    en: 'Your teacher took back writing access — what you just drew was not saved',
  },
  bRevokedLostBy: {
    tone: 'warn',
    long: true,
    vi: '{{name}} đã tắt quyền viết của bạn nên phần vừa vẽ chưa được lưu. Cần viết tiếp, bạn bấm Giơ tay nhé.',
    en: '{{name}} took back writing access — what you just drew was not saved',
  },
  bPageLost: {
    tone: 'warn',
    long: true,
    vi: 'Giáo viên đã dọn trang này khi bạn mất kết nối nên nét bạn vẽ ở đó không được giữ lại.',
    en: 'Your teacher cleared this page while you were offline. Your drawing there is gone.',
  },
  bPageLostOnline: {
    tone: 'warn',
    long: true,
    vi: 'Giáo viên vừa dọn trang này — nét bạn đang vẽ không được lưu.',
    en: "Your teacher just cleared this page — the stroke you were drawing wasn't saved.",
  },
  bPageGone: {
    tone: 'warn',
    long: true,
    vi: 'Giáo viên đã xoá trang này nên nét bạn vẽ ở đó không còn.',
    en: 'Your teacher deleted this page. Your drawing there is gone.',
  },
  bRevoked: { tone: 'info', long: true, vi: 'Giáo viên đã tắt quyền viết của bạn', en: 'Your teacher took back writing access' },
  bRevokedBy: { tone: 'info', long: true, vi: '{{name}} đã tắt quyền viết của bạn', en: '{{name}} took back writing access' },
  bStageOnBy: { tone: 'ok', long: true, vi: '{{name}} mời bạn lên bảng', en: '{{name}} invited you to the board' },
  bStageOn: { tone: 'ok', long: true, vi: 'Giáo viên mời bạn lên bảng', en: 'Your teacher invited you to the board' },
  bStageOff: { tone: 'info', long: true, vi: 'Bạn đã về chỗ', en: "You're back in your seat" },
  bGrantedBy: { tone: 'ok', long: true, vi: '{{name}} đã cho bạn viết lên bảng', en: '{{name}} let you write on the board' },
  bGranted: { tone: 'ok', long: true, vi: 'Giáo viên cho bạn viết lên bảng', en: 'Your teacher let you write on the board' },
  bNotAllowed: { tone: 'info', long: false, vi: 'Giáo viên chưa cho viết lên bảng', en: "Your teacher hasn't let you write yet" },
  // The select tool.
  bXfGone: { tone: 'info', long: false, vi: 'Nội dung bạn đang kéo vừa bị xoá ở máy khác', en: 'What you were dragging was just deleted on another device' },
  bLockedHint: { tone: 'info', long: false, vi: 'Đối tượng đã ghim — bỏ ghim trước khi xoá', en: 'Pinned item — unpin it before deleting' },
  bPinned: { tone: 'ok', long: false, vi: 'Đã ghim — không ai dời, tẩy được cho tới khi bỏ ghim', en: 'Pinned — nobody can move or erase it until unpinned' },
  bPasteImgOther: {
    tone: 'info',
    long: false,
    vi: 'Ảnh không dán sang bảng khác được — đã dán phần còn lại',
    en: "Images can't be pasted into another board — pasted the rest",
  },
  // A formula edited on the board closed by something else while its source had an error.
  bMathKept: {
    tone: 'warn',
    long: true,
    vi: 'Công thức còn lỗi nên chỗ đang sửa chưa được lưu — bảng giữ bản đúng gần nhất',
    en: 'The formula had an error, so that change was not saved — the board keeps the last correct version',
  },
  // Photos pasted or dropped on the board.
  bImgType: { tone: 'warn', long: false, vi: 'Chỉ nhận PNG hoặc JPG', en: 'Only PNG or JPG images' },
  bImgBig: { tone: 'warn', long: false, vi: 'Ảnh quá 10 MB — chọn ảnh nhỏ hơn', en: 'Image over 10 MB — choose a smaller one' },
  bImgBroken: { tone: 'warn', long: false, vi: 'Ảnh bị hỏng, không mở được — chọn ảnh khác', en: "This image is damaged and won't open — choose another" },
  bImgFull: { tone: 'warn', long: false, vi: 'Bài đã đủ ảnh — không thêm ảnh được nữa', en: 'This work already has all its images — no more can be added' },
  bImgFailed: { tone: 'warn', long: false, vi: 'Chưa chèn được ảnh. Kiểm tra mạng rồi thử lại.', en: "Couldn't insert the image. Check the network and try again." },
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
