// The stage's media player: a video, an audio file or a web page following
// the class's playback, its drivers and its rules.
// Imported as '@moravine/classroom-kit/board/media-player'.

export * from './media-player/driver';
export * from './media-player/follower';
export * from './media-player/health';
export * from './media-player/display';
export * from './media-player/settings';
export * from './media-player/web-address';
export * from './media-player/youtube';
export * from './media-player/texts';
export { MediaStage, type MediaStageProps } from './media-player/MediaStage';
