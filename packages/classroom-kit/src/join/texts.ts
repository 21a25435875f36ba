// Texts of the join-by-link screen. Students meet it before any class
// language is known, so it speaks Vietnamese only.

import type { AlertKind } from '../components/alert';
import type { JoinFailure, JoinRole } from './model';

export const JOIN_TEXTS = {
  title: 'Vào buổi học',
  titleSignedOut: 'Hẹn gặp lại bạn',
  partner: 'Do {{partner}} gửi liên kết',
  cannotOpen: 'Không mở được liên kết',
  subjectClass: '{{subject}} · {{className}}',
  when: '{{day}} · {{from}} – {{to}}',
  whenNextDay: '{{day}} · {{from}} – {{to}} (hôm sau)',
  entering: 'Đang vào lớp…',
  prepHint: 'Chưa tới giờ học. Vào màn chuẩn bị bảng trước, tới giờ thì mở lớp.',
  replacedHint: 'Máy này đang đăng nhập {{name}} — đã chuyển sang tài khoản của liên kết này.',
  appOpened: 'Đã mở trong ứng dụng Moravine',
  appOpenedText: 'Buổi học đang mở trong ứng dụng Moravine. Bạn có thể đóng trang này.',
  opensAgain: 'Mở lại liên kết này lúc đó nhé.',
  opensAt: 'Buổi học mở lúc {{time}}',
  opensAtSoonText: 'Còn {{count}} phút. Mở lại liên kết này lúc đó nhé.',
  opensAtDay: 'Buổi học mở lúc {{time}}, {{day}}',
  retry: 'Thử lại',
  cancelled: 'Buổi học đã bị huỷ',
  cancelledText: 'Bạn đã được đăng xuất khỏi máy này. Liên hệ nhà trường để biết lịch học mới.',
  ended: 'Buổi học đã kết thúc',
  endedText: 'Giáo viên đã kết thúc buổi lúc {{time}}. Bạn đã được đăng xuất khỏi máy này. Cảm ơn bạn đã tham gia!',
  endedTextNoTime: 'Giáo viên đã kết thúc buổi. Bạn đã được đăng xuất khỏi máy này. Cảm ơn bạn đã tham gia!',
  toSignIn: 'Về trang đăng nhập',
} as const;

export const JOIN_ROLE_LABELS: Record<JoinRole, string> = {
  STUDENT: 'Học sinh',
  TEACHER: 'Giáo viên chính của buổi',
  ASSISTANT: 'Trợ giảng của buổi',
};

export interface FailureText {
  kind: AlertKind;
  title: string;
  text: string | null;
}

/** Every failure but LINK_NOT_YET_VALID, whose text depends on the time. */
export const JOIN_FAILURE_TEXTS: Record<Exclude<JoinFailure, 'LINK_NOT_YET_VALID'>, FailureText> = {
  LINK_INVALID: {
    kind: 'danger',
    title: 'Liên kết không đúng hoặc đã hết hạn',
    text: 'Kiểm tra lại liên kết, hoặc xin liên kết mới từ nhà trường.',
  },
  LINK_EXPIRED: { kind: 'info', title: 'Buổi học đã kết thúc', text: 'Liên kết này không còn dùng để vào lớp được nữa.' },
  LINK_REVOKED: { kind: 'info', title: 'Buổi học đã bị huỷ', text: 'Liên hệ nhà trường để biết lịch học mới.' },
  ACCOUNT_LOCKED: { kind: 'warning', title: 'Tài khoản đang tạm khoá. Nhờ nhà trường hỗ trợ để mở lại.', text: null },
  RATE_LIMITED: { kind: 'danger', title: 'Đã thử quá nhiều lần', text: 'Chờ một phút rồi thử lại.' },
  NETWORK: { kind: 'danger', title: 'Chưa kết nối được', text: 'Kiểm tra mạng rồi thử lại.' },
  SERVER: { kind: 'danger', title: 'Hệ thống đang gặp sự cố', text: 'Thử lại sau ít phút.' },
};

/** `{{name}}` filled from `values`. */
export function fillJoinText(text: string, values: Record<string, string | number>): string {
  return text.replace(/\{\{(\w+)\}\}/g, (_, k: string) => String(values[k] ?? ''));
}
