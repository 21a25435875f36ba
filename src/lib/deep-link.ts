// Links of the application's own URL scheme: subject links
// "moravine://<school code>/edu/l/<slug>" and the rules for following them.
// Pure; the shell listener and the "/l/$slug" route use these.

import { decodedOrNull, linkUrl } from '@moravine/classroom-kit/logic/link-text';

export const APP_SCHEME = 'moravine';

/** 1 to 63 lower-case letters, digits and hyphens, no hyphen at either end. */
export const SCHOOL_CODE_PATTERN = /^[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?$/;
/** 1 to 128 characters, starting with a letter or digit. */
export const SLUG_PATTERN = /^[a-z0-9][a-z0-9-]{0,127}$/;

/** Session storage key: JSON text of the last URL list answered by the plugin's "current". */
export const DEEP_LINK_MEMORY_KEY = 'moravine.edu.deepLinkCurrent';
export const DEEP_LINK_GET_CURRENT = 'plugin:deep-link|get_current';
export const DEEP_LINK_NEW_URL_EVENT = 'deep-link://new-url';

export const SUBJECT_LINK_PATH = '/edu/l/';

export const DEEP_LINK_TEXTS = {
  noSuchClass: 'Không tìm thấy lớp của liên kết này — hỏi lại giáo viên',
  otherSchool: 'Liên kết này của trường khác — ứng dụng đang đăng nhập {{school}}',
  notInClass: 'Bạn không thuộc lớp này nên chưa vào được. Nếu có nhầm lẫn, hãy hỏi giáo viên.',
  // The room-entry notices, as the lobby words them.
  notYet: '{{subject}} chưa tới giờ học — mở lúc {{time}}',
  ended: 'Buổi {{subject}} hôm nay đã kết thúc',
  noSession: 'Hôm nay môn {{subject}} không có buổi học',
} as const;

export interface SubjectDeepLink {
  schoolCode: string;
  slug: string;
}

export type LinkTarget = { go: 'room'; slug: string } | { go: 'home' };

const SUBJECT_PATH = /^\/edu\/l\/([^/]+)\/?$/;

export function parseDeepLink(raw: unknown): SubjectDeepLink | null {
  const url = linkUrl(raw);
  if (url === null || url.protocol !== `${APP_SCHEME}:`) return null;
  // The host of a non-web scheme is opaque: the parser keeps its case and its
  // escapes, so decode first, then lower-case, then match. `host` keeps a port,
  // which no school code has.
  const schoolCode = decodedOrNull(url.host)?.toLowerCase();
  const segment = SUBJECT_PATH.exec(url.pathname)?.[1];
  const slug = segment === undefined ? undefined : decodedOrNull(segment)?.toLowerCase();
  if (schoolCode === undefined || slug === undefined) return null;
  if (!SCHOOL_CODE_PATTERN.test(schoolCode) || !SLUG_PATTERN.test(slug)) return null;
  return { schoolCode, slug };
}

export function buildDeepLink(schoolCode: string, slug: string): string {
  return `${APP_SCHEME}://${encodeURIComponent(schoolCode)}${SUBJECT_LINK_PATH}${encodeURIComponent(slug)}`;
}

const RETURN_SUBJECT = /^\/l\/([^/?#]+)$/;

/** The application link for a return address "/l/<slug>" (the web edition's "open in the application"). */
export function appLinkFor(returnAddress: string | null | undefined, schoolCode: string | null | undefined): string | null {
  if (!returnAddress || !schoolCode) return null;
  const segment = RETURN_SUBJECT.exec(returnAddress)?.[1];
  const slug = segment === undefined ? null : decodedOrNull(segment);
  return slug ? buildDeepLink(schoolCode, slug) : null;
}

/** Where a subject link leads for the signed-in school: never into another school's room. */
export function linkTarget(link: SubjectDeepLink, sessionSchoolCode: string): LinkTarget {
  // The link side is lower-cased too: without a remembered link school the
  // route passes the session's own code, which must never count as foreign.
  return link.schoolCode.toLowerCase() === sessionSchoolCode.toLowerCase()
    ? { go: 'room', slug: link.slug }
    : { go: 'home' };
}

const CLASS_PATH = /^\/lop\/[^/?#]+\/?(?:[?#].*)?$/;

/** True on a lobby or room path, where a link must not pull the student out of class. */
export function deepLinkBlockedAt(path: string): boolean {
  return CLASS_PATH.test(path);
}
