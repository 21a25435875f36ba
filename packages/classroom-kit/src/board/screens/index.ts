// The student's board: UI levels and their wording, notices, the status
// chip, hand pins, banners, camera strip sizing and the board screens.

export { DEFAULT_LEVEL, LEVEL_TOOLS, UI_LEVELS, fitLevel, levelAttr, tierKey, tierT, uiLevelOf, type LevelTools, type PenPick, type UiLevel } from './levels';
export { boardLang, boardStudentTables, boardT, hasKey, tableLookup, type BoardLang, type Translate } from './texts';
export { LEVEL_NOTICE_KEYS, SPOKEN_NOTICES, formOfAddress, noticeText, staffLabels, type Gender, type StaffMember } from './notice-text';
export { speak, useCanSpeak, voiceFor } from './speak';
export { statusText } from './status-text';
export { StudentStatus, type StudentStatusProps } from './StudentStatus';
export { HandPinLayer, type HandPinLayerProps } from './HandPinLayer';
export { pinAt, pinPlace, type PinMark, type PinView } from './pins';
export { NoticeBox, OfflineBanner, offlineText, type NoticeBoxProps, type OfflineBannerProps } from './NoticeBox';
export { OFFLINE_NOTICE_MS, PENDING_NOTICE_MS, SENDING_OUTAGE_MS, SENDING_SLOW_MS, flushDelivered, offlineKind, offlineTicks, type OfflineKind, type OfflineKindName } from './offline-kind';
export { HS_CAM_FIT, camLimits, camVars, fitCamStrip, pickCamAxis, type CamAxis, type CamFit, type CamLimits } from './cam-fit';
export { useCamFit } from './use-cam-fit';
export { inkDefaultOf, type StageSource } from './ink-default';
export { noticeIcon, toastOf, type BoardToast } from './toast-of';
export { boardToastOf } from './use-board-toasts';
export { enforceLevel, useAppliedLevel } from './use-applied-level';
export { EXPORT_GUARD_MS, EXPORT_IMAGE_WAIT_MS, ExportGuard, downloadBlob } from './export-png';
export { viewInfoOf } from './board-effects';
export { BoardStudent } from './BoardStudent';
export { BoardHold, HOLD_TOAST_LONG_MS, HOLD_TOAST_MS, type BoardHoldProps } from './BoardHold';
export { BoardReview, REVIEW_TOAST_MS, reviewDay, type BoardReviewHeader, type BoardReviewProps } from './BoardReview';
export type { BoardSource, BoardStageProps, BoardStudentProps, BoardViewInfo, RailTarget } from './board-props';
export { useStudentZoom, type StudentZoomPlaces } from './use-student-zoom';
