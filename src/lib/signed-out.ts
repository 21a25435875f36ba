// Why this device was signed out, as the sign-in screen tells it.

import type { GraphQLFormattedError } from 'graphql';

export const SIGNED_OUT = [
  'USER_CHOICE',
  'POLICY_REDUCED',
  'PASSWORD_RESET',
  'LOCKED',
  'EXPIRED',
  'SESSION_ENDED',
  'LINK_SWITCH',
  'SESSION_CANCELLED',
] as const;
export type SignedOut = (typeof SIGNED_OUT)[number];

/** The Vietnamese texts under s15.signedOut. */
export const SIGNED_OUT_TEXTS: Readonly<Record<SignedOut, string>> = {
  USER_CHOICE: 'Máy này đã bị đăng xuất vì tài khoản vừa đăng nhập ở máy khác',
  POLICY_REDUCED: 'Máy này đã bị đăng xuất vì nhà trường giảm số máy được dùng cùng lúc',
  PASSWORD_RESET: 'Máy này đã bị đăng xuất vì mật khẩu vừa được đặt lại — đăng nhập bằng mật khẩu mới trên phiếu',
  LOCKED: 'Tài khoản đang tạm khoá. Nhờ nhà trường hỗ trợ để mở lại.',
  EXPIRED: 'Đã hết thời gian đăng nhập — đăng nhập lại để vào lớp',
  SESSION_ENDED: 'Buổi học đã kết thúc — bạn đã được đăng xuất khỏi máy này',
  LINK_SWITCH: 'Máy này vừa mở liên kết vào một buổi học khác nên đã thoát khỏi buổi học trước',
  SESSION_CANCELLED: 'Buổi học đã bị huỷ — bạn đã được đăng xuất khỏi máy này',
};

/** Reasons that mean the lesson itself is over. */
export function endedReason(r: SignedOut): boolean {
  return r === 'SESSION_ENDED' || r === 'SESSION_CANCELLED';
}

/** Empty gives null; signing oneself out (LOGOUT) shows nothing; anything unknown is EXPIRED. */
export function signedOutOf(reason: string | null | undefined): SignedOut | null {
  if (!reason) return null;
  const r = reason.toUpperCase();
  if (r === 'LOGOUT') return null;
  return (SIGNED_OUT as readonly string[]).includes(r) ? (r as SignedOut) : 'EXPIRED';
}

export function signedOutKey(r: SignedOut): string {
  return `s15.signedOut.${r}`;
}

/** The reason a session error carries: only UNAUTHENTICATED has one. */
export function signedOutFromErrors(errors: readonly Pick<GraphQLFormattedError, 'extensions'>[]): SignedOut | null {
  const ext = errors[0]?.extensions;
  if (ext?.code !== 'UNAUTHENTICATED') return null;
  const revoked = ext.revokedReason;
  if (ext.reason === 'SESSION_REVOKED' && typeof revoked === 'string' && revoked !== '') return signedOutOf(revoked);
  return 'EXPIRED';
}
