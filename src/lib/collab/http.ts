// The board's two HTTP reads: committed ops and a page snapshot, as
// protobuf bytes, with the headers every call to the backend carries.

import { backendHeaders, shellHeaderSources, type HeaderSources } from '../backend-headers';
import { transportFetch } from '../errors';
import { COLLAB_HTTP } from '../shell';

export interface CollabHttpDeps extends HeaderSources {
  base: string;
  fetch: typeof fetch;
}

const defaultDeps = (): CollabHttpDeps => ({ ...shellHeaderSources, base: COLLAB_HTTP, fetch: transportFetch() });

export function opsPath(boardId: string, since: number, limit: number, pageId?: string): string {
  const page = pageId ? `&page=${encodeURIComponent(pageId)}` : '';
  return `/boards/${boardId}/ops?since=${since}&limit=${limit}${page}`;
}

export function snapshotPath(boardId: string, pageId: string): string {
  return `/boards/${boardId}/pages/${encodeURIComponent(pageId)}/snapshot`;
}

/** GET of a board path under the collab base; a status outside 2xx fails with "collab <status>". */
export async function fetchCollabBytes(path: string, deps: CollabHttpDeps = defaultDeps()): Promise<Uint8Array> {
  const headers = await backendHeaders(deps);
  const res = await deps.fetch(`${deps.base}${path}`, { method: 'GET', headers, credentials: 'omit' });
  if (res.status < 200 || res.status > 299) throw new Error(`collab ${res.status}`);
  return new Uint8Array(await res.arrayBuffer());
}
