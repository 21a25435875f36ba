// The photo button's words, in both class languages.

const vi = {
  add: 'Thêm ảnh',
  chooseFile: 'Chọn tệp',
  chooseFileSub: 'Ảnh JPG, PNG, HEIC trên máy',
  webcam: 'Chụp bằng webcam',
  webcamSub: 'Dùng camera của máy tính',
  limitWork: 'Tối đa {{max}} ảnh mỗi bài, mỗi ảnh ≤ 10 MB — ảnh lớn tự thu nhỏ trước khi gửi.',
  limitGroup: 'Tối đa {{max}} ảnh mỗi bảng nhóm, mỗi ảnh ≤ 10 MB — ảnh lớn tự thu nhỏ trước khi gửi.',
  tooBig: 'Ảnh lớn hơn 10 MB — chọn ảnh khác hoặc chụp lại',
  unreadable: 'Chưa đọc được ảnh này — chọn ảnh JPG, PNG hoặc chụp lại',
  titleWork: 'Thêm ảnh vào bài',
  titleGroup: 'Thêm ảnh lên bảng nhóm',
  cameraOpening: 'Đang mở camera…',
  shoot: 'Chụp',
  otherFile: 'Chọn ảnh khác',
  cameraDenied: 'Moravine chưa được dùng camera. Bạn vẫn chọn ảnh có sẵn được.',
  cameraHow: 'Muốn chụp: mở Cài đặt của máy → Quyền riêng tư → Camera, bật cho Moravine rồi mở lại.',
  cropTitle: 'Cắt và xoay ảnh',
  rotate: 'Xoay',
  undoCrop: 'Bỏ cắt',
  putWork: 'Đưa vào bài',
  putGroup: 'Đưa lên bảng nhóm',
  preparing: 'Đang chuẩn bị ảnh…',
  cropHint: 'Kéo trên ảnh để chọn phần giữ lại — không kéo thì giữ cả ảnh.',
  preview: 'Ảnh vừa chọn',
  close: 'Đóng',
  failedPill: 'Chưa gửi được — sẽ thử lại khi có mạng',
  sending: 'Ảnh đang gửi… {{pct}}%',
  fullWork: 'Bài đã đủ {{max}} ảnh',
  fullGroup: 'Bảng nhóm đã đủ {{max}} ảnh',
  refusedDefault: 'Chưa chèn được ảnh. Kiểm tra mạng rồi thử lại.',
  lostWork: 'Ảnh chưa gửi được — bài đã đóng',
  lostGroup: 'Ảnh chưa gửi được — bảng nhóm đã đóng',
  cropRotate: 'Cắt / xoay',
  deletePhoto: 'Xoá ảnh',
};

export type AddImageKey = keyof typeof vi;

const en: Record<AddImageKey, string> = {
  add: 'Add image',
  chooseFile: 'Choose file',
  chooseFileSub: 'JPG, PNG or HEIC images on this computer',
  webcam: 'Take with webcam',
  webcamSub: "Use this computer's camera",
  limitWork: 'Up to {{max}} images per work, each ≤ 10 MB — large images are made smaller before sending.',
  limitGroup: 'Up to {{max}} images per group board, each ≤ 10 MB — large images are made smaller before sending.',
  tooBig: 'Image over 10 MB — choose another or take it again',
  unreadable: "Couldn't read this image — choose a JPG or PNG, or take it again",
  titleWork: 'Add an image to your work',
  titleGroup: 'Add an image to the group board',
  cameraOpening: 'Opening the camera…',
  shoot: 'Take',
  otherFile: 'Choose another image',
  cameraDenied: "Moravine can't use the camera yet. You can still choose an image you have.",
  cameraHow: 'To take photos: open Settings → Privacy → Camera, allow Moravine, then open it again.',
  cropTitle: 'Crop and rotate',
  rotate: 'Rotate',
  undoCrop: 'Undo crop',
  putWork: 'Put on my work',
  putGroup: 'Put on group board',
  preparing: 'Preparing the image…',
  cropHint: 'Drag on the image to choose the part to keep — without a drag the whole image is kept.',
  preview: 'The chosen image',
  close: 'Close',
  failedPill: "Not sent yet — will retry when you're back online",
  sending: 'Sending image… {{pct}}%',
  fullWork: 'This work already has {{max}} images',
  fullGroup: 'This group board already has {{max}} images',
  refusedDefault: "Couldn't insert the image. Check the network and try again.",
  lostWork: 'Image not sent — the work is closed',
  lostGroup: 'Image not sent — the group board is closed',
  cropRotate: 'Crop / rotate',
  deletePhoto: 'Delete image',
};

export type AddImageT = (key: AddImageKey, vars?: Record<string, string | number>) => string;

export function addImageT(language: 'VI' | 'EN' = 'VI'): AddImageT {
  const table = language === 'EN' ? en : vi;
  return (key, vars = {}) => table[key].replace(/\{\{(\w+)\}\}/g, (_, n: string) => String(vars[n] ?? ''));
}

export const ACCEPTED_FILES = 'image/jpeg,image/png,image/heic,image/heif,.heic,.heif';
export const WEBCAM_QUALITY = 0.92;
