import { describe, expect, it } from 'vitest';
import { CombinedGraphQLErrors } from '@apollo/client/errors';
import { NetworkFailure } from '../lib/errors';
import { loginFailure, loginOutcome, NETWORK_ALERT, SERVER_ALERT, type LoginResult } from './login-outcome';
import { passwordFailure, passwordOutcome } from './password-outcome';

const base: LoginResult = {
  status: 'OK',
  message: null,
  sessionToken: null,
  passwordChangeTicket: null,
  pendingAccount: null,
  viewer: null,
  deviceLimit: null,
  fieldErrors: [],
};
const limit = { ticket: 't', maxDevices: 2, current: { id: 'c', label: 'Mac', platform: 'MACOS' as const, lastSeenAt: null, current: true }, others: [] };
const web = () => 'https://hoasen.example';
const refusal = (code: string, message: string) =>
  new CombinedGraphQLErrors({ errors: [{ message, extensions: { code } }] });

describe('sign-in answers', () => {
  it.each<[string, Partial<LoginResult> | null, unknown]>([
    ['no data', null, { go: 'alert', alert: SERVER_ALERT }],
    ['OK with a token', { sessionToken: 'tok' }, { go: 'home', token: 'tok' }],
    ['OK without a token', {}, { go: 'alert', alert: SERVER_ALERT }],
    ['OK with an empty token', { sessionToken: '' }, { go: 'alert', alert: SERVER_ALERT }],
    ['a password change without a ticket', { status: 'PASSWORD_CHANGE_REQUIRED' }, { go: 'alert', alert: SERVER_ALERT }],
    [
      'a password change',
      { status: 'PASSWORD_CHANGE_REQUIRED', passwordChangeTicket: 'pt', pendingAccount: { fullName: 'Võ Tiến Dũng', givenName: 'Dũng', kind: 'STUDENT' } },
      { go: 'password', ticket: 'pt', fullName: 'Võ Tiến Dũng', kind: 'STUDENT' },
    ],
    ['a device limit without its list', { status: 'DEVICE_LIMIT_REACHED' }, { go: 'alert', alert: SERVER_ALERT }],
    ['a device limit', { status: 'DEVICE_LIMIT_REACHED', deviceLimit: limit }, { go: 'devices', deviceLimit: limit }],
  ])('%s', (_what, r, outcome) => {
    expect(loginOutcome(r === null ? null : { ...base, ...r }, web)).toEqual(outcome);
  });

  it.each<[LoginResult['status'], string | null, unknown]>([
    ['INVALID_CREDENTIALS', 'ignored', { key: 's15.invalid' }],
    ['RATE_LIMITED', null, { key: 's15.rateLimited' }],
    ['APP_STUDENTS_ONLY', null, { key: 's15.studentsOnly' }],
    ['STUDENT_USE_APP', null, { key: 's15.useApp' }],
    ['NOT_CONSOLE_ACCOUNT', ' <b>Sai cổng</b> ', { text: '<b>Sai cổng</b>' }],
    ['NOT_CONSOLE_ACCOUNT', '  ', { key: 's15.invalid' }],
  ])('%s (message %j) shows %j', (status, message, title) => {
    const o = loginOutcome({ ...base, status, message }, web);
    expect(o.go === 'alert' && o.alert.title).toEqual(title);
  });

  it('names the school’s web address for an adult', () => {
    const o = loginOutcome({ ...base, status: 'APP_STUDENTS_ONLY' }, web);
    expect(o.go === 'alert' && o.alert.text).toEqual({ key: 's15.studentsOnlyText', params: { web: 'https://hoasen.example' } });
  });

  it.each<[string, unknown, unknown]>([
    ['a network failure', new NetworkFailure(new TypeError('x')), NETWORK_ALERT],
    ['a rate refusal', refusal('RATE_LIMITED', 'chậm lại'), { title: { key: 's15.rateLimited' } }],
    ['a refusal with words', refusal('FORBIDDEN', 'Không được'), { title: { text: 'Không được' } }],
    ['a refusal without words', refusal('FORBIDDEN', ''), SERVER_ALERT],
    ['an unknown error code', refusal('INTERNAL', 'stack trace'), SERVER_ALERT],
    ['our own fault', new Error('boom'), SERVER_ALERT],
  ])('%s', (_what, e, alert) => {
    expect(loginFailure(e)).toEqual(alert);
  });
});

describe('first-password answers', () => {
  it.each<[string, Partial<LoginResult> | null, unknown]>([
    ['no data', null, { go: 'alert', kind: 'server' }],
    ['OK without a token', {}, { go: 'alert', kind: 'server' }],
    ['OK', { sessionToken: 'tok' }, { go: 'home', token: 'tok' }],
    ['a device limit', { status: 'DEVICE_LIMIT_REACHED', deviceLimit: limit }, { go: 'devices', deviceLimit: limit }],
    [
      'a refused password',
      { status: 'INVALID_NEW_PASSWORD', message: 'chung', fieldErrors: [{ field: 'newPassword', code: 'TOO_SHORT', message: 'Ngắn quá' }] },
      { go: 'field', text: 'Ngắn quá' },
    ],
    ['a refused password without field errors', { status: 'INVALID_NEW_PASSWORD', message: 'chung' }, { go: 'field', text: 'chung' }],
    ['rate limited', { status: 'RATE_LIMITED' }, { go: 'field', text: null, rate: true }],
    ['an expired ticket', { status: 'TICKET_EXPIRED' }, { go: 'expired' }],
  ])('%s', (_what, r, outcome) => {
    expect(passwordOutcome(r === null ? null : { ...base, ...r })).toEqual(outcome);
  });

  it.each<[string, unknown, unknown]>([
    ['a network failure', new NetworkFailure('x'), { go: 'alert', kind: 'network' }],
    ['a rate refusal', refusal('RATE_LIMITED', 'Chờ'), { go: 'field', text: 'Chờ', rate: true }],
    ['another refusal', refusal('FORBIDDEN', 'x'), { go: 'expired' }],
    ['a server fault', new Error('boom'), { go: 'alert', kind: 'server' }],
  ])('%s', (_what, e, outcome) => {
    expect(passwordFailure(e)).toEqual(outcome);
  });
});
