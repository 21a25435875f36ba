// The student photo backend over GraphQL and the object store: an upload
// address per photo, the bytes sent there with progress, the upload
// completed for its viewing address; and the board's photo numbers.
// Every request goes to the network and none is merged with an identical
// one in flight, so each photo gets its own asset.

import type { ApolloClient } from '@apollo/client';
import type { StudentImageBackend, StudentImageUploaded } from '@moravine/classroom-kit/board/student-image';
import { BOARD_UPLOAD_URL, COMPLETE_BOARD_UPLOAD, IMAGE_QUOTA } from '../../api';
import { studentImageErrorOf } from './errors';
import { putWithProgress, type PutOptions } from './put';

const fresh = { fetchPolicy: 'network-only', context: { queryDeduplication: false } } as const;

/** "Name: value" lines split at their first colon, both sides trimmed; a line without a name is skipped. */
export function headersOf(lines: readonly string[]): Record<string, string> {
  const out: Record<string, string> = {};
  for (const l of lines) {
    const at = l.indexOf(':');
    if (at <= 0) continue;
    const name = l.slice(0, at).trim();
    if (name) out[name] = l.slice(at + 1).trim();
  }
  return out;
}

const noAnswer = () => ({ kind: 'network' as const, message: 'no answer' });

/** The three steps of an upload; `put` sends the bytes. */
export async function uploadSteps(
  client: ApolloClient,
  boardId: string,
  file: Blob,
  put: (url: string, headers: Record<string, string>) => Promise<void>,
  purpose?: 'IMAGE' | 'SNAPSHOT',
): Promise<StudentImageUploaded> {
  const target = (await client.query({ query: BOARD_UPLOAD_URL, variables: { boardId, mime: file.type, bytes: file.size, ...(purpose ? { purpose } : {}) }, ...fresh })).data?.boardUploadUrl;
  if (!target) throw noAnswer();
  await put(target.putUrl, headersOf(target.putHeaders));
  const url = (await client.query({ query: COMPLETE_BOARD_UPLOAD, variables: { assetId: target.assetId }, ...fresh })).data?.completeBoardUpload;
  if (!url) throw noAnswer();
  return {
    assetId: target.assetId,
    url,
    ...(target.imagesUsed != null ? { used: target.imagesUsed } : {}),
    ...(target.imagesLimit != null ? { limit: target.imagesLimit } : {}),
  };
}

export function studentImageBackend(client: ApolloClient, boardId: string, o: PutOptions = {}): StudentImageBackend {
  return {
    async upload(file, progress) {
      try {
        return await uploadSteps(client, boardId, file, (url, headers) => putWithProgress(url, headers, file, progress, o));
      } catch (e) {
        throw studentImageErrorOf(e);
      }
    },
    async quota() {
      try {
        const q = (await client.query({ query: IMAGE_QUOTA, variables: { boardId }, ...fresh })).data?.studentImageQuota;
        if (!q) throw noAnswer();
        return { counted: q.counted, used: q.used, limit: q.limit, maxBytes: q.maxBytes };
      } catch (e) {
        throw studentImageErrorOf(e);
      }
    },
  };
}
