// Texts of the saved-work list and its viewer in Vietnamese: the reference key set.

export const savedVi = {
  title: 'Bài đã lưu',
  lead: 'Bài bạn làm trong giờ học tự lưu vào tài khoản. Mở lại xem bất cứ lúc nào.',
  filter: 'Lọc theo lớp',
  all: 'Tất cả',
  tabCount: '{{n}} bài',
  loading: 'Đang tải bài đã lưu…',
  loadFailed: 'Chưa tải được bài đã lưu',
  loadFailedText: 'Kiểm tra mạng rồi bấm Thử lại.',
  retry: 'Thử lại',
  empty: 'Chưa có bài nào',
  emptyText: 'Bài bạn làm trong giờ học sẽ tự hiện ở đây.',
  pages: '{{count}} trang',
  sendingPages: 'Đang gửi nốt {{count}} trang lên…',
  savedAt: 'Đã lưu {{t}}',
  otherDevice: 'Bài làm trên {{device}} chưa gửi lên. Mở ứng dụng trên máy đó, có mạng là bài tự gửi lên.',
  someDevice: 'máy khác',
  open: 'Mở xem',
  openNamed: 'Mở xem — bài {{title}}',
  back: 'Quay lại',
  viewOnly: 'Chỉ xem',
  pageLoading: 'Đang tải trang…',
  teacherPage: 'Bảng của giáo viên — trang {{n}}',
  page: 'Trang {{n}}',
  pageOf: 'Trang {{n}} / {{m}}',
  pager: 'Trang bài',
  prevPage: 'Trang trước',
  nextPage: 'Trang sau',
  zoom: 'Thu phóng bảng',
} as const;

export type SavedKey = keyof typeof savedVi;
