// What the sign-in screens do with an answer: where to go, or which alert to
// show. Screens turn these into navigation and texts; nothing here renders.

import type { AccountKind, ClassroomLoginResultFragment } from '../api';
import { classifyError } from '../lib/errors';
import { keyringProblemOf, keyringTextKeys } from '../lib/keyring';

/** An alert: keys of the text table, or the server's own words (shown as text). */
export interface AuthAlert {
  title: { key: string; params?: Record<string, string> } | { text: string };
  text?: { key: string; params?: Record<string, string> };
  retry?: boolean;
  /** The field the student should look at. */
  focus?: 'password';
}

export const SERVER_ALERT: AuthAlert = { title: { key: 's15.server' }, retry: true };
export const NETWORK_ALERT: AuthAlert = { title: { key: 's15.network' }, text: { key: 's15.kept' }, retry: true };
const RATE_ALERT: AuthAlert = { title: { key: 's15.rateLimited' } };
const INVALID_ALERT: AuthAlert = {
  title: { key: 's15.invalid' },
  text: { key: 's15.invalidText' },
  focus: 'password',
};

export type LoginResult = ClassroomLoginResultFragment;

export type LoginOutcome =
  | { go: 'home'; token: string }
  | { go: 'password'; ticket: string; fullName: string; kind: AccountKind | null }
  | { go: 'devices'; deviceLimit: NonNullable<LoginResult['deviceLimit']> }
  | { go: 'alert'; alert: AuthAlert };

const nonEmpty = (s: string | null | undefined): s is string => typeof s === 'string' && s !== '';

/** The answer of a sign-in; `web` is the school's web address for adults. An incomplete answer is a server fault. */
export function loginOutcome(result: LoginResult | null | undefined, web: () => string): LoginOutcome {
  if (!result) return { go: 'alert', alert: SERVER_ALERT };
  switch (result.status) {
    case 'OK':
      // Without a token the next screen would bounce straight back here.
      return nonEmpty(result.sessionToken) ? { go: 'home', token: result.sessionToken } : { go: 'alert', alert: SERVER_ALERT };
    case 'PASSWORD_CHANGE_REQUIRED':
      return nonEmpty(result.passwordChangeTicket)
        ? {
            go: 'password',
            ticket: result.passwordChangeTicket,
            fullName: result.pendingAccount?.fullName ?? '',
            kind: result.pendingAccount?.kind ?? null,
          }
        : { go: 'alert', alert: SERVER_ALERT };
    case 'DEVICE_LIMIT_REACHED':
      return result.deviceLimit ? { go: 'devices', deviceLimit: result.deviceLimit } : { go: 'alert', alert: SERVER_ALERT };
    case 'INVALID_CREDENTIALS':
      return { go: 'alert', alert: INVALID_ALERT };
    case 'RATE_LIMITED':
      return { go: 'alert', alert: RATE_ALERT };
    case 'APP_STUDENTS_ONLY':
      return {
        go: 'alert',
        alert: { title: { key: 's15.studentsOnly' }, text: { key: 's15.studentsOnlyText', params: { web: web() } } },
      };
    case 'STUDENT_USE_APP':
      return { go: 'alert', alert: { title: { key: 's15.useApp' }, text: { key: 's15.useAppText' } } };
    default:
      return { go: 'alert', alert: nonEmpty(result.message?.trim()) ? { title: { text: result.message!.trim() } } : INVALID_ALERT };
  }
}

/** A sign-in that failed before any answer. */
export function loginFailure(e: unknown): AuthAlert {
  const err = classifyError(e);
  if (err.kind === 'network') return NETWORK_ALERT;
  if (err.kind === 'graphql') {
    if (err.code === 'RATE_LIMITED') return RATE_ALERT;
    if (err.message !== '') return { title: { text: err.message } };
  }
  return SERVER_ALERT;
}

/** The keyring would not give or keep a secret: its own words, never the network's. */
export function keyringAlert(e: unknown): AuthAlert {
  const keys = keyringTextKeys(keyringProblemOf(e));
  return { title: { key: keys.title }, text: { key: keys.text }, retry: true };
}
