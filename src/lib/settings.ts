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
}

export const DEFAULT_SETTINGS: BuildSettings = {
  apiUrl: 'http://127.0.0.1:58081/edu/graphql',
  rtUrl: 'ws://127.0.0.1:58081/edu/ws',
  publicHostSuffix: 'moravine.vn',
  classWebTemplate: null,
  analyticsId: null,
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
  };
}

export const buildSettings: BuildSettings = settingsFrom(import.meta.env);
