// The student stage's texts, Vietnamese and English key for key.

import { boardLang, lookupsOf, tableLookup } from '../screens/texts';
import { kitTables } from '../../i18n/tables';

const vi = {
  stripLabel: 'Học liệu giáo viên đang hiện',
  stripBoard: 'Bảng',
  stripScreen: 'Màn giáo viên chia sẻ',
  stripDeleted: '{{title}} — Học liệu này đã bị xoá',
  stripGroupWork: 'Bài nhóm',
  stripPreparing: ' · Đang chuẩn bị…',
  stripPages: ' · {{n}} trang',
  stripPagesTip: '{{title}} — {{n}} trang',
  stripLive: 'Giáo viên đang mở',
  preparingTitle: 'Giáo viên đang chuẩn bị',
  preparingText: 'Giáo viên đang chuẩn bị nội dung tiếp theo — bạn xem Bảng trong lúc chờ.',
  pagerLabel: 'Lật trang',
  pagerPrev: 'Trang trước',
  pagerNext: 'Trang sau',
  backToTeacher: 'Về chỗ giáo viên đang dạy',
  holdDeleted: 'Học liệu này đã bị xoá',
  holdFailed: 'Chưa mở được {{name}}',
  holdFailedText: 'Kiểm tra mạng rồi bấm Thử lại.',
  holdRetry: 'Thử lại',
  holdOpening: 'Đang mở {{name}}…',
  cardSlide: 'Slide {{n}} · {{name}}',
  cardPage: 'Trang {{n}} · {{name}}',
  cardSlideOnly: 'Slide {{n}}',
  cardPageOnly: 'Trang {{n}}',
} as const;

export type StageTextKey = keyof typeof vi;

const en: Record<StageTextKey, string> = {
  stripLabel: 'Materials your teacher shows',
  stripBoard: 'Board',
  stripScreen: "Teacher's screen",
  stripDeleted: '{{title}} — This material was deleted',
  stripGroupWork: 'Group work',
  stripPreparing: ' · Preparing…',
  stripPages: ' · {{n}} p',
  stripPagesTip: '{{title}} — {{n}} pages',
  stripLive: "Teacher's page",
  preparingTitle: 'Your teacher is getting something ready',
  preparingText: 'Look at the Board while you wait.',
  pagerLabel: 'Turn pages',
  pagerPrev: 'Previous page',
  pagerNext: 'Next page',
  backToTeacher: "Go to teacher's page",
  holdDeleted: 'This material was deleted',
  holdFailed: "Couldn't open {{name}}",
  holdFailedText: 'Check your network, then try again.',
  holdRetry: 'Try again',
  holdOpening: 'Opening {{name}}…',
  cardSlide: 'Slide {{n}} · {{name}}',
  cardPage: 'Page {{n}} · {{name}}',
  cardSlideOnly: 'Slide {{n}}',
  cardPageOnly: 'Page {{n}}',
};

export type StageT = (key: StageTextKey, vars?: Record<string, unknown>) => string;

const stageLookup = lookupsOf({ vi, en });

export function stageT(language?: string | null): StageT {
  return stageLookup(language);
}

/** A page label of the stage's sources, in the room's own words ("Trang 2/5", "Slide 4/12"). */
export function labelText(label: { key: string; n?: number; m?: number }, language?: string | null): string {
  const lang = boardLang(language);
  return tableLookup(kitTables[lang].room as Record<string, string>, lang)(label.key, label);
}
