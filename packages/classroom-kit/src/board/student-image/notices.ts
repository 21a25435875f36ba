// Which notice a failed paste or drop shows. A full board is told by the
// error's kind or reason, never by reading the server's sentence, which may
// change wording or language.

import { isStudentImageError } from './types';

export type ImageNoticeKey = 'bImgType' | 'bImgBig' | 'bImgBroken' | 'bImgFull' | 'bImgFailed';

function reasonOf(e: unknown): string | null {
  if (typeof e !== 'object' || e === null) return null;
  const direct = (e as { reason?: unknown }).reason;
  if (typeof direct === 'string') return direct;
  const errs = (e as { errors?: unknown }).errors;
  const ext = Array.isArray(errs) ? (errs[0] as { extensions?: { reason?: unknown } } | undefined)?.extensions : undefined;
  return typeof ext?.reason === 'string' ? ext.reason : null;
}

export function insertNoticeOf(e: unknown): ImageNoticeKey {
  if (isStudentImageError(e) && e.kind === 'limit') return 'bImgFull';
  const reason = reasonOf(e);
  if (reason === 'IMAGE_LIMIT') return 'bImgFull';
  if (reason === 'IMAGE_TOO_LARGE') return 'bImgBig';
  if (reason === 'IMAGE_TYPE') return 'bImgType';
  return 'bImgFailed';
}
