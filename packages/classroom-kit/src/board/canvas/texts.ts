// Texts of the board canvas and its view controls, in both languages.

import { useRoomLanguage, type RoomLanguage } from '../../i18n/language';

const vi = {
  figure: 'Bảng trang {{n}}, {{count}} nét',
  figureMath: ', {{count}} công thức',
  region: 'Bảng tương tác',
  skip: 'Vào bảng',
  mathList: 'Công thức trên bảng',
  mathItem: 'Công thức: {{text}}',
  mathFailed: 'Máy này chưa vẽ được công thức nên đang hiện dạng chữ. Tải lại hoặc cập nhật ứng dụng.',
  loading: 'Đang tải trang {{n}}…',
  loadFailed: 'Chưa tải được bảng',
  loadFailedText: 'Nét đã lưu vẫn còn.',
  retry: 'Thử lại',
  emptyHint: 'Trang trống — viết, vẽ hoặc chèn ảnh',
  zoomOut: 'Thu nhỏ',
  zoomIn: 'Phóng to',
  zoomFit: 'Vừa bảng ({{n}}%)',
  zoomFitTitle: 'Vừa bảng (Ctrl + 0)',
  zoomFit100: 'Vừa bảng (100%)',
  zoomGroup: 'Thu phóng bảng',
  zoomMenu: 'Thu phóng {{n}}%',
  following: 'Đang nhìn theo giáo viên',
  miniMap: 'Bản đồ trang, đang phóng {{n}}%',
  teacherElsewhere: 'Giáo viên đang xem chỗ khác',
  ownView: 'Bạn đang xem riêng',
  followTeacher: 'Về chỗ giáo viên đang dạy',
  editFormula: '√x Sửa công thức',
  editFormulaTitle: 'Sửa công thức (Enter)',
  duplicate: 'Nhân đôi',
  toFront: 'Lên trên cùng',
  toBack: 'Xuống dưới cùng',
  remove: 'Xoá',
  selected: 'Đang chọn {{count}} mục',
  photoJustAdded: 'Ảnh vừa thêm',
  cropRotate: 'Cắt / xoay',
  removePhoto: 'Xoá ảnh',
  imageLoading: 'Đang tải ảnh…',
  textBox: 'Chữ',
  textBoxHint: 'Gõ chữ…',
  imageMissing: 'Ảnh không còn',
  spotSay: 'Giáo viên chỉ vào bảng',
  guideSquare: 'Vuông',
  guideCircle: 'Tròn',
};

export type CanvasTextKey = keyof typeof vi;

const en: Record<CanvasTextKey, string> & Partial<Record<`${CanvasTextKey}_one`, string>> = {
  figure: 'Board page {{n}}, {{count}} strokes',
  figure_one: 'Board page {{n}}, {{count}} stroke',
  figureMath: ', {{count}} formulas',
  figureMath_one: ', {{count}} formula',
  region: 'Interactive board',
  skip: 'Go to board',
  mathList: 'Formulas on the board',
  mathItem: 'Formula: {{text}}',
  mathFailed: "This computer can't draw formulas yet, so they show as text. Reload or update the app.",
  loading: 'Loading page {{n}}…',
  loadFailed: "Couldn't load the board",
  loadFailedText: 'Saved ink is still there.',
  retry: 'Try again',
  emptyHint: 'Empty page — write, draw or add a picture',
  zoomOut: 'Zoom out',
  zoomIn: 'Zoom in',
  zoomFit: 'Fit board ({{n}}%)',
  zoomFitTitle: 'Fit board (Ctrl + 0)',
  zoomFit100: 'Fit board (100%)',
  zoomGroup: 'Zoom the board',
  zoomMenu: 'Zoom {{n}}%',
  following: 'Following your teacher',
  miniMap: 'Page map, zoomed to {{n}}%',
  teacherElsewhere: 'Your teacher is looking elsewhere',
  ownView: "You're looking around on your own",
  followTeacher: 'Follow teacher',
  editFormula: '√x Edit formula',
  editFormulaTitle: 'Edit formula (Enter)',
  duplicate: 'Duplicate',
  toFront: 'Bring to front',
  toBack: 'Send to back',
  remove: 'Delete',
  selected: '{{count}} items selected',
  selected_one: '{{count}} item selected',
  photoJustAdded: 'Photo just added',
  cropRotate: 'Crop / rotate',
  removePhoto: 'Delete photo',
  imageLoading: 'Uploading image…',
  textBox: 'Text',
  textBoxHint: 'Type here…',
  imageMissing: 'Image no longer available',
  spotSay: 'The teacher is pointing at the board',
  guideSquare: 'Square',
  guideCircle: 'Circle',
};

export const canvasTexts = { vi, en } as const;

export type CanvasText = (key: CanvasTextKey, vars?: Readonly<Record<string, string | number>>) => string;

export function canvasText(language: RoomLanguage): CanvasText {
  const table: Record<string, string> = language === 'EN' ? en : vi;
  return (key, vars = {}) => {
    const one = vars.count === 1 ? table[`${key}_one`] : undefined;
    const text = one ?? table[key] ?? vi[key];
    return text.replace(/\{\{(\w+)\}\}/g, (_, name: string) => String(vars[name] ?? ''));
  };
}

export function useCanvasText(): CanvasText {
  return canvasText(useRoomLanguage());
}
