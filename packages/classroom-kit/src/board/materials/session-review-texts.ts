// Texts of the legacy board review's tab strip and placeholder.

export const sessionReviewVi = {
  strip: 'Bảng và học liệu của buổi',
  board: 'Bảng',
  pages: ' · {{n}} trang',
  hiddenAtEnd: ' · Ẩn lúc kết thúc',
  tip: '{{name}} — {{n}} trang',
  opening: 'Đang mở…',
  failTitle: 'Chưa tải được buổi học',
  failText: 'Chưa mở được học liệu này. Bấm Thử lại.',
  retry: 'Thử lại',
  back: 'Về Lớp của tôi',
  reviewTitle: 'Xem lại bảng',
  slide: 'Slide {{i}}/{{n}}',
  page: 'Trang {{i}}/{{n}}',
} as const;

export type SessionReviewKey = keyof typeof sessionReviewVi;

export const sessionReviewEn: Record<SessionReviewKey, string> = {
  strip: 'Board and materials of the lesson',
  board: 'Board',
  pages: ' · {{n}} pages',
  hiddenAtEnd: ' · Hidden at the end',
  tip: '{{name}} — {{n}} pages',
  opening: 'Opening…',
  failTitle: "Couldn't load the lesson",
  failText: "Couldn't open this material. Press Try again.",
  retry: 'Try again',
  back: 'Back to My classes',
  reviewTitle: 'Board review',
  slide: 'Slide {{i}}/{{n}}',
  page: 'Page {{i}}/{{n}}',
};

export function sessionReviewT(language: 'VI' | 'EN' | undefined) {
  const table: Record<string, string> = language === 'EN' ? sessionReviewEn : sessionReviewVi;
  return (key: SessionReviewKey, vars: Record<string, string | number> = {}) => table[key]!.replace(/\{\{(\w+)\}\}/g, (_m, k: string) => String(vars[k] ?? ''));
}
