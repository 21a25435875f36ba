// What the host application tells the media player: where the video
// service's player script lives, and which addresses are its own (never
// framed as a lesson's web page).

export interface MediaSettings {
  youtubeScriptUrl: string;
  /** The video service's cookie-free player host. */
  youtubeHost: string;
  /** Origins of the application itself: its page, the local asset server. */
  ownOrigins: readonly string[];
  /** Schemes of the application itself. */
  ownSchemes: readonly string[];
  /** Plain-http origins a test school may frame (none in a real school). */
  trustedPageOrigins: readonly string[];
}

export const DEFAULT_MEDIA_SETTINGS: MediaSettings = {
  youtubeScriptUrl: 'https://www.youtube.com/iframe_api',
  youtubeHost: 'https://www.youtube-nocookie.com',
  ownOrigins: ['http://127.0.0.1:47872', 'http://localhost:47872'],
  ownSchemes: ['weft:', 'moravine:', 'moravine-teacher:'],
  trustedPageOrigins: [],
};

let current: MediaSettings = DEFAULT_MEDIA_SETTINGS;

export function setMediaSettings(patch: Partial<MediaSettings>): void {
  current = { ...current, ...patch };
}

export function mediaSettings(): MediaSettings {
  return current;
}
