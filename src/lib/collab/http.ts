// The board's two HTTP reads: committed ops and a page snapshot, as
// protobuf bytes, with the headers every call to the backend carries.

import { COLLAB_HTTP, getDeviceKey, getToken } from '../shell';
import { withRequestId } from '../request-id';

export interface CollabHttpDeps {
  base: string;
  fetch: typeof fetch;
  token(): Promise<string | null>;
  deviceKey(): Promise<string | null>;
}

const defaultDeps = (): CollabHttpDeps => ({
  base: COLLAB_HTTP,
  fetch: (...a) => globalThis.fetch(...a),
  token: getToken,
  deviceKey: () => getDeviceKey().catch(() => null),
});

export function opsPath(boardId: string, since: number, limit: number, pageId?: string): string {
  const page = pageId ? `&page=${encodeURIComponent(pageId)}` : '';
  return `/boards/${boardId}/ops?since=${since}&limit=${limit}${page}`;
}

export function snapshotPath(boardId: string, pageId: string): string {
  return `/boards/${boardId}/pages/${encodeURIComponent(pageId)}/snapshot`;
}

/** GET of a board path under the collab base; a status outside 2xx fails with "collab <status>". */
export async function fetchCollabBytes(path: string, deps: CollabHttpDeps = defaultDeps()): Promise<Uint8Array> {
  const headers: Record<string, string> = withRequestId({ 'X-Requested-With': 'moravine' });
  const [token, device] = await Promise.all([deps.token(), deps.deviceKey()]);
  if (token) headers.Authorization = `Bearer ${token}`;
  if (device) headers['X-Moravine-Device'] = device;
  const res = await deps.fetch(`${deps.base}${path}`, { method: 'GET', headers, credentials: 'omit' });
  if (res.status < 200 || res.status > 299) throw new Error(`collab ${res.status}`);
  return new Uint8Array(await res.arrayBuffer());
}
