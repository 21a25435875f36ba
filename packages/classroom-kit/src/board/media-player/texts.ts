// The media player's texts, Vietnamese and English key for key.

import { lookupsOf } from '../screens/texts';

const vi = {
  mediaVideoLabel: 'Video {{name}}',
  mediaAudioLabel: 'Âm thanh {{name}}',
  mediaWebLabel: 'Trang web {{host}}',
  mediaChipVideo: 'YouTube · {{name}}',
  mediaChipAudio: 'Âm thanh · {{name}}',
  mediaChipWeb: 'Trang web · {{name}}',
  mediaFinished: 'Đã phát hết',
  mediaPaused: 'Giáo viên đang tạm dừng',
  mediaWaiting: 'Chờ giáo viên bấm phát',
  mediaLoadingAudio: 'Đang tải âm thanh…',
  mediaLoadingVideo: 'Đang tải video…',
  mediaLoadingPage: 'Đang mở trang…',
  mediaErrorAudio: 'Chưa phát được âm thanh — đang thử lại',
  mediaErrorVideo: 'Chưa phát được video — đang thử lại',
  mediaTapAudio: 'Máy chưa cho tự phát âm thanh',
  mediaTapVideo: 'Máy chưa cho tự phát video',
  mediaTapButton: 'Phát cùng lớp',
  mediaPageFailed: 'Trang này chưa mở được trên máy này',
  mediaPageRetry: 'Thử lại',
  mediaPageBack: 'Về trang đầu',
} as const;

export type MediaTextKey = keyof typeof vi;

const en: Record<MediaTextKey, string> = {
  mediaVideoLabel: 'Video {{name}}',
  mediaAudioLabel: 'Audio {{name}}',
  mediaWebLabel: 'Web page {{host}}',
  mediaChipVideo: 'YouTube · {{name}}',
  mediaChipAudio: 'Audio · {{name}}',
  mediaChipWeb: 'Web page · {{name}}',
  mediaFinished: 'Finished',
  mediaPaused: 'Your teacher paused',
  mediaWaiting: 'Waiting for your teacher to press play',
  mediaLoadingAudio: 'Loading the audio…',
  mediaLoadingVideo: 'Loading the video…',
  mediaLoadingPage: 'Opening the page…',
  mediaErrorAudio: 'Can’t play the audio yet — trying again',
  mediaErrorVideo: 'Can’t play the video yet — trying again',
  mediaTapAudio: 'This device didn’t start the audio on its own',
  mediaTapVideo: 'This device didn’t start the video on its own',
  mediaTapButton: 'Play with the class',
  mediaPageFailed: 'This page couldn’t open on your device',
  mediaPageRetry: 'Try again',
  mediaPageBack: 'Back to the first page',
};

export const mediaTables = { vi: vi as Record<MediaTextKey, string>, en };

const mediaLookup = lookupsOf(mediaTables);

export function mediaT(language?: string | null): (key: MediaTextKey, vars?: Record<string, unknown>) => string {
  return mediaLookup(language);
}
