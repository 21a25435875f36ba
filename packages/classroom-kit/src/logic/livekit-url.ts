// The media server's address as the backend hands it out. A path ("/rtc")
// means this page's own host, over wss when the page came over https.

export interface PageLocation {
  readonly protocol: string;
  readonly host: string;
}

const pageLocation = (): PageLocation | undefined => (typeof location === 'undefined' ? undefined : location);

export function liveKitUrl(url: string, page: PageLocation | undefined = pageLocation()): string {
  if (!url.startsWith('/') || !page) return url;
  const scheme = page.protocol === 'https:' ? 'wss://' : 'ws://';
  return `${scheme}${page.host}${url}`;
}
