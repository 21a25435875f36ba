// The board engine's uploader for pasted and dropped photos and for the
// picture of a group board handed in: the same steps as a student photo,
// without progress. A failure keeps its meaning (full board, refusal,
// network) so the board's notice is chosen by it, not by its wording.

import type { ApolloClient } from '@apollo/client';
import { studentImageErrorOf } from '../student-images/errors';
import { uploadSteps } from '../student-images/backend';

export function imageUploader(client: ApolloClient, boardId: string, purpose?: 'IMAGE' | 'SNAPSHOT'): (file: Blob) => Promise<{ assetId: string; url: string }> {
  return async (file) => {
    try {
      const up = await uploadSteps(
        client,
        boardId,
        file,
        async (url, headers) => {
          const res = await fetch(url, { method: 'PUT', headers, body: file });
          if (!res.ok) throw Object.assign(new Error(`PUT ${res.status}`), { status: res.status });
        },
        purpose,
      );
      return { assetId: up.assetId, url: up.url };
    } catch (e) {
      if (e instanceof Error && 'status' in e) throw e;
      throw studentImageErrorOf(e);
    }
  };
}
