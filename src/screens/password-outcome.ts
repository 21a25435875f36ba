// What the first-password screen does with the server's answer.

import type { ClassroomLoginResultFragment } from '../api';
import { classifyError } from '../lib/errors';

export type PasswordOutcome =
  | { go: 'home'; token: string }
  | { go: 'devices'; deviceLimit: NonNullable<ClassroomLoginResultFragment['deviceLimit']> }
  /** Shown under the new-password field: the server's words, or the rate text. */
  | { go: 'field'; text: string | null; rate?: boolean }
  | { go: 'expired' }
  | { go: 'alert'; kind: 'network' | 'server' };

const nonEmpty = (s: string | null | undefined): s is string => typeof s === 'string' && s.trim() !== '';

export function passwordOutcome(r: ClassroomLoginResultFragment | null | undefined): PasswordOutcome {
  if (!r) return { go: 'alert', kind: 'server' };
  switch (r.status) {
    case 'OK':
      return nonEmpty(r.sessionToken) ? { go: 'home', token: r.sessionToken } : { go: 'alert', kind: 'server' };
    case 'DEVICE_LIMIT_REACHED':
      return r.deviceLimit ? { go: 'devices', deviceLimit: r.deviceLimit } : { go: 'alert', kind: 'server' };
    case 'INVALID_NEW_PASSWORD': {
      const first = r.fieldErrors.find((e) => nonEmpty(e.message))?.message;
      return { go: 'field', text: first ?? (nonEmpty(r.message) ? r.message : null) };
    }
    case 'RATE_LIMITED':
      return { go: 'field', text: nonEmpty(r.message) ? r.message : null, rate: true };
    default:
      // A spent or expired ticket: the only way on is signing in again.
      return { go: 'expired' };
  }
}

export function passwordFailure(e: unknown): PasswordOutcome {
  const err = classifyError(e);
  if (err.kind === 'network') return { go: 'alert', kind: 'network' };
  if (err.kind === 'server') return { go: 'alert', kind: 'server' };
  if (err.code === 'RATE_LIMITED') return { go: 'field', text: err.message || null, rate: true };
  return { go: 'expired' };
}
