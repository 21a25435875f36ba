// Settings fixed when the front end is built. A build that sets nothing gets
// the local development endpoints.

export interface BuildSettings {
  apiUrl: string;
  rtUrl: string;
  /** Host suffix of the school web addresses, e.g. "moravine.vn". */
  publicHostSuffix: string;
  /** Class web address holding "{org}", when schools are not under the suffix. */
  classWebTemplate: string | null;
  /** The analytics measurement id as the build gives it; checked where it is used. */
  analyticsId: string | null;
  /** The video service's player script, when not the service's own. */
  youtubeScriptUrl: string | null;
  /** Plain-http origins a lesson's web page may come from (a test school), comma-separated in the build. */
  mediaPageOrigins: readonly string[];
}

export const DEFAULT_SETTINGS: BuildSettings = {
  apiUrl: 'http://127.0.0.1:58081/edu/graphql',
  rtUrl: 'ws://127.0.0.1:58081/edu/ws',
  publicHostSuffix: 'moravine.vn',
  classWebTemplate: null,
  analyticsId: null,
  youtubeScriptUrl: null,
  mediaPageOrigins: [],
};

// An empty or blank variable counts as not set: CI templates often pass "".
function text(value: unknown): string | null {
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : null;
}

export function settingsFrom(env: Record<string, unknown>): BuildSettings {
  return {
    apiUrl: text(env.VITE_API_URL) ?? DEFAULT_SETTINGS.apiUrl,
    rtUrl: text(env.VITE_RT_URL) ?? DEFAULT_SETTINGS.rtUrl,
    publicHostSuffix: text(env.VITE_PUBLIC_HOST_SUFFIX) ?? DEFAULT_SETTINGS.publicHostSuffix,
    classWebTemplate: text(env.VITE_CLASS_WEB_TEMPLATE),
    analyticsId: text(env.VITE_GA_MEASUREMENT_ID),
    youtubeScriptUrl: text(env.VITE_YT_API_URL),
    mediaPageOrigins: (text(env.VITE_MEDIA_PAGE_ORIGINS) ?? '').split(',').map((o) => o.trim()).filter((o) => o !== ''),
  };
}

export const buildSettings: BuildSettings = settingsFrom(import.meta.env);
