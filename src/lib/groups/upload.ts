// The group's hand-in picture on its way to the school: an upload address
// for the group board, the bytes put there, the upload confirmed. Any step
// failing rejects; the hand-in then goes without a picture.

import type { ApolloClient } from '@apollo/client';
import { BOARD_UPLOAD_URL, COMPLETE_BOARD_UPLOAD } from '../../api';

export type PutBytes = (url: string, init: RequestInit) => Promise<Pick<Response, 'ok' | 'status'>>;

/** `boardId()`: the group board at the time of the upload. */
export function groupShotUploader(client: ApolloClient, boardId: () => string | null, put: PutBytes = (u, i) => fetch(u, i)): (file: File) => Promise<string> {
  return async (file) => {
    const id = boardId();
    if (!id) throw new Error('no group board');
    const q = await client.query({ query: BOARD_UPLOAD_URL, variables: { boardId: id, mime: file.type, bytes: file.size, purpose: 'SNAPSHOT' }, fetchPolicy: 'no-cache' });
    const target = q.data?.boardUploadUrl;
    if (!target) throw new Error('no upload address');
    const headers = new Headers();
    for (const h of target.putHeaders) {
      const at = h.indexOf(':');
      if (at > 0) headers.set(h.slice(0, at).trim(), h.slice(at + 1).trim());
    }
    const r = await put(target.putUrl, { method: 'PUT', headers, body: file });
    if (!r.ok) throw new Error(`upload ${r.status}`);
    await client.query({ query: COMPLETE_BOARD_UPLOAD, variables: { assetId: target.assetId }, fetchPolicy: 'no-cache' });
    return target.assetId;
  };
}
