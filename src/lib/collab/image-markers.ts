// Board images named by markers. The kit asks for an image's address at
// once, but signed addresses expire and a page added during the lesson has
// none until the school is asked, so the kit carries a marker and the
// address is asked for as the image loads.

const ASSET = 'moravine-asset:';
const BACKGROUND = 'moravine-bg:';

export const assetMarker = (assetId: string): string => ASSET + assetId;

export const backgroundMarker = (boardId: string, pageId: string, assetId: string): string => BACKGROUND + JSON.stringify([boardId, pageId, assetId]);

export interface MarkerResolvers {
  asset(assetId: string): Promise<string>;
  background(boardId: string, pageId: string, assetId: string): Promise<string>;
}

function backgroundOf(marker: string): [string, string, string] | null {
  try {
    const v: unknown = JSON.parse(marker);
    return Array.isArray(v) && v.length === 3 && v.every((x) => typeof x === 'string') ? (v as [string, string, string]) : null;
  } catch {
    return null;
  }
}

/** The address to load for what the kit hands over: a marker is asked for, any other URL is its own. */
export function markedUrlResolver(r: MarkerResolvers): (url: string) => Promise<string> {
  return async (url) => {
    if (url.startsWith(ASSET)) return r.asset(url.slice(ASSET.length));
    if (url.startsWith(BACKGROUND)) {
      const at = backgroundOf(url.slice(BACKGROUND.length));
      if (!at) throw new Error('background');
      return r.background(...at);
    }
    return url;
  };
}
