// What a failed photo upload means to the queue: a full board (by the
// refusal's reason, with its limit), a refusal for good (with the server's
// message), or trouble to wait out.

import { CombinedGraphQLErrors } from '@apollo/client/errors';
import { isStudentImageError, type StudentImageError } from '@moravine/classroom-kit/board/student-image';
import { classifyError } from '../errors';

export function studentImageErrorOf(e: unknown): StudentImageError {
  if (isStudentImageError(e)) return e;
  const app = classifyError(e);
  if (app.kind !== 'graphql') return { kind: 'network' };
  const ext = CombinedGraphQLErrors.is(e) ? e.errors[0]?.extensions : (e as { errors?: { extensions?: Record<string, unknown> }[] }).errors?.[0]?.extensions;
  const reason = typeof ext?.reason === 'string' ? ext.reason : undefined;
  if (reason === 'IMAGE_LIMIT') {
    const limit = Number(ext?.limit);
    return Number.isFinite(limit) && limit > 0 ? { kind: 'limit', limit, message: app.message } : { kind: 'limit', message: app.message };
  }
  return { kind: 'refused', message: app.message, ...(reason ? { reason } : {}) };
}
