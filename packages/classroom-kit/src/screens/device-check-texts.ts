// Texts of the device check, by the subject's language. The Vietnamese are
// the school's own wording; English where it says something different.

import type { FailedDevices } from '../logic/device-check';

export type Lang = 'VI' | 'EN';

const vi = {
  title: 'Kiểm tra thiết bị',
  back: 'Lớp của tôi',
  ready: 'Sẵn sàng',
  oneOk: '{{x}} ổn.',
  allOk: '{{list}} đều ổn.',
  okPill: 'Ổn',
  names: { mic: 'Mic', cam: 'Camera', spk: 'Loa', net: 'Mạng' },
  using: 'Đang dùng: {{name}}',
  retry: 'Thử lại',
  doneRetry: 'Xong rồi bấm “Thử lại”.',
  otherMicHint: 'Vẫn chưa được? Bấm “Chọn mic khác”.',
  chooseMic: 'Chọn mic khác',
  micListTitle: 'Mic của máy',
  micN: 'Mic {{n}}',
  inUse: 'Đang dùng',
  oneMic: 'Máy chỉ thấy một mic. Cắm thêm mic (hoặc tai nghe có mic) rồi bấm Thử lại.',
  mic: {
    off: 'Mic: đang tắt',
    tapFirst: 'Bấm vào màn hình một lần để bắt đầu nghe thử mic.',
    checking: 'Đang nghe thử mic…',
    ok: 'Nghe rõ tiếng của bạn.',
    silent: 'Chưa nghe thấy tiếng từ mic của bạn.',
    silentStep: 'Nói thử “Xin chào” thật to.',
    busy: 'Mic đang bị ứng dụng khác dùng.',
    busyStep: 'Đóng Zoom, Teams hoặc ứng dụng gọi khác đang dùng mic.',
    blocked: 'Máy chưa cho Moravine dùng mic.',
    blockedStep: 'Làm theo hướng dẫn trong khung vàng ở trên để cho phép mic.',
    none: 'Không tìm thấy mic trên máy này.',
    noneStep: 'Cắm tai nghe có mic hoặc mic rời vào máy.',
    pending: 'Chưa mở được mic của bạn.',
  },
  pendingStep: 'Nếu máy đang hỏi quyền mic hoặc camera, chọn Cho phép. Nếu không, kiểm tra thiết bị đã cắm chưa.',
  cam: {
    opening: 'Đang mở camera…',
    ok: 'Thấy bạn rõ rồi!',
    off: 'Camera: đang tắt',
    none: 'Máy này không có camera — vẫn vào lớp được.',
    noneRequired: 'Máy này không có camera — trường yêu cầu camera để vào lớp.',
    pending: 'Chưa mở được camera của bạn.',
    blocked: 'Máy chưa cho Moravine dùng camera.',
    blockedStep: 'Làm theo hướng dẫn trong khung vàng ở trên để cho phép camera.',
    busy: 'Camera đang bị ứng dụng khác dùng.',
    busyStep: 'Đóng ứng dụng khác đang dùng camera.',
  },
  spk: {
    locked: 'Máy chưa cho phát tiếng — bấm “Phát lại” để nghe đoạn nhạc.',
    preparing: 'Đang chuẩn bị đoạn nhạc…',
    ask: 'Máy đang phát một đoạn nhạc. Bạn có nghe thấy không?',
    yes: 'Có, nghe rõ',
    no: 'Không nghe thấy',
    err: 'Chưa nghe thấy tiếng từ loa.',
    errSteps: ['Tăng âm lượng của máy.', 'Đang cắm tai nghe? Đeo vào rồi bấm “Phát lại”.'],
    again: 'Phát lại',
    other: 'Chọn loa khác',
  },
  net: {
    checking: 'Đang kiểm tra mạng…',
    ok: 'Mạng đủ tốt để học.',
    weak: 'Mạng yếu — hình có thể bị giật.',
    weakSteps: ['Ngồi gần bộ phát mạng hơn nếu được.', 'Vẫn vào lớp được — tiếng sẽ được giữ trước.'],
    fail: 'Chưa đo được mạng — vẫn vào lớp được.',
  },
  permApp: { mic: 'Máy chưa cho Moravine dùng mic', cam: 'Máy chưa cho Moravine dùng camera', both: 'Máy chưa cho Moravine dùng mic và camera' },
  permBrowser: { mic: 'Trình duyệt đang chặn mic', cam: 'Trình duyệt đang chặn camera', both: 'Trình duyệt đang chặn mic và camera' },
  permSteps: {
    openSettings: 'Bấm “Mở Cài đặt”, bật Micrô / Máy ảnh cho Moravine, rồi quay lại bấm Thử lại.',
    macos: 'Mở Cài đặt hệ thống → Quyền riêng tư → Micrô / Máy ảnh → bật Moravine, rồi bấm Thử lại.',
    windows: 'Mở Cài đặt → Quyền riêng tư → Micrô / Máy ảnh → cho phép Moravine, rồi bấm Thử lại.',
    other: 'Mở Cài đặt → Moravine → bật Micrô / Máy ảnh, rồi bấm Thử lại.',
    // Linux desktops name their settings differently: no path, only what to do.
    linux: 'Cho phép Moravine dùng Micrô / Máy ảnh trong cài đặt của máy, rồi bấm Thử lại.',
    browser: 'Bấm vào hình ổ khoá cạnh địa chỉ trang → Cho phép Micrô / Máy ảnh, rồi bấm Thử lại.',
    safari: 'Mở menu Safari → Cài đặt cho trang web này… → Micrô / Máy ảnh → Cho phép, rồi bấm Thử lại.',
  },
  openSettings: 'Mở Cài đặt',
  openingSettings: 'Đang mở Cài đặt…',
  you: 'Bạn ·',
  micToggle: 'Mic',
  camToggle: 'Camera',
  join: 'Vào phòng chờ',
  joining: 'Đang vào phòng chờ…',
  noteFix: 'Mic chưa sửa xong vẫn vào phòng chờ được — mic sẽ tắt, giáo viên sẽ giúp bạn trong lớp.',
  noteOk: 'Mic bật ở đây chỉ để thử — vào lớp mic sẽ tắt sẵn, bấm Mic khi cần nói.',
  joinErr: 'Chưa mở được lớp',
  joinErrServer: 'Hệ thống đang bận. Đợi ít phút rồi bấm Thử lại.',
  joinErrTry: 'Thử thế này:',
  joinErrSteps: ['Kiểm tra kết nối mạng của máy.', 'Đợi vài giây rồi bấm Thử lại.'],
  gate: {
    mic: ['Mic chưa hoạt động', 'Trường yêu cầu mic và camera hoạt động trước khi vào lớp. Cho phép Moravine dùng mic, hoặc cắm lại tai nghe rồi kiểm tra lại.'],
    cam: ['Camera chưa hoạt động', 'Trường yêu cầu mic và camera hoạt động trước khi vào lớp. Cho phép Moravine dùng camera, hoặc cắm lại webcam rồi kiểm tra lại.'],
    both: ['Mic và camera chưa hoạt động', 'Trường yêu cầu mic và camera hoạt động trước khi vào lớp. Cho phép Moravine dùng mic và camera, hoặc cắm lại tai nghe / webcam rồi kiểm tra lại.'],
  } as Record<FailedDevices, [string, string]>,
  recheck: 'Kiểm tra lại',
  rechecking: 'Đang kiểm tra lại…',
  loadErr: 'Chưa mở được lớp',
  loadErrNetwork: 'Máy chưa kết nối được tới hệ thống. Kiểm tra mạng rồi bấm Thử lại.',
  loadErrServer: 'Hệ thống đang bận. Đợi ít phút rồi bấm Thử lại.',
  switchQ: 'Bạn đang học trên {{device}}. Chuyển sang máy này?',
  switchText: 'Máy kia sẽ rời lớp. Mỗi buổi học chỉ dùng một máy.',
  switchGo: 'Chuyển sang máy này',
  switching: 'Đang chuyển…',
  switchErr: 'Chưa chuyển được. Kiểm tra mạng rồi bấm lại.',
  stay: 'Ở lại máy kia',
};

export type DeviceCheckTexts = typeof vi;

const en: DeviceCheckTexts = {
  ...vi,
  back: 'My classes',
  using: 'Using: {{name}}',
};

export function deviceCheckTexts(lang: Lang | null | undefined): DeviceCheckTexts {
  return lang === 'EN' ? en : vi;
}

export function fill(text: string, values: Record<string, string | number>): string {
  return text.replace(/\{\{(\w+)\}\}/g, (_, k: string) => String(values[k] ?? ''));
}
