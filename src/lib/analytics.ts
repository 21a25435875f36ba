// The optional Google tag. It loads only for a build that carries a valid
// measurement id; the app sends no events of its own.

import { buildSettings } from './settings';

const MEASUREMENT_ID = /^G-[A-Z0-9]{4,16}$/;

/** Where the tag script is served from (a deployment setting). */
export const GTAG_ORIGIN = 'https://www.googletagmanager.com';

/** The build's raw measurement id; local and test builds set none. */
export const BUILD_MEASUREMENT_ID: unknown = buildSettings.analyticsId;

export function measurementIdOf(raw: unknown): string | null {
  if (typeof raw !== 'string') return null;
  const id = raw.trim().toUpperCase();
  return MEASUREMENT_ID.test(id) ? id : null;
}

export function gtagScriptUrl(id: string, origin: string = GTAG_ORIGIN): string {
  const url = new URL('/gtag/js', origin);
  url.searchParams.set('id', id);
  return url.href;
}

type TagWindow = Window & { dataLayer?: unknown[]; gtag?: unknown };

/** Installs the tag once; false when there is no valid id or a tag is already there. */
export function installAnalytics(raw: unknown, doc: Document, origin: string = GTAG_ORIGIN): boolean {
  const id = measurementIdOf(raw);
  const win = doc.defaultView as TagWindow | null;
  if (id === null || win === null || typeof win.gtag === 'function') return false;
  const layer = (win.dataLayer ??= []);
  // gtag.js reads arguments objects off the layer, not arrays.
  const gtag = function gtag() {
    // eslint-disable-next-line prefer-rest-params
    layer.push(arguments);
  } as (...args: unknown[]) => void;
  win.gtag = gtag;
  gtag('js', new Date());
  gtag('config', id, { allow_google_signals: false, allow_ad_personalization_signals: false });
  // Built as an element with a checked id in its address: no markup is parsed.
  const script = doc.createElement('script');
  script.async = true;
  script.src = gtagScriptUrl(id, origin);
  (doc.head ?? doc.documentElement).appendChild(script);
  return true;
}
