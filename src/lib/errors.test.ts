import { CombinedGraphQLErrors, ServerError, ServerParseError } from '@apollo/client/errors';
import { describe, expect, it } from 'vitest';
import { classifyError, EmptyResultError, errorReason, failureOf, isDeviceRequired, isRoomForbidden, isSessionError, NetworkFailure, transportFetch } from './errors';
import { signedOutFromErrors, signedOutOf } from './signed-out';

const gql = (...errors: { message?: string; extensions?: Record<string, unknown> }[]) =>
  new CombinedGraphQLErrors({ errors: errors.map((e) => ({ message: e.message ?? '', ...e })) });
const res = (status: number) => new Response('x', { status });

describe('classifying failures', () => {
  it.each([
    ['a refusal with its trimmed message', gql({ message: '  Sai mật khẩu ', extensions: { code: 'FORBIDDEN' } }), { kind: 'graphql', code: 'FORBIDDEN', message: 'Sai mật khẩu' }],
    ['RATE_LIMITED as a refusal', gql({ extensions: { code: 'RATE_LIMITED' } }), { kind: 'graphql', code: 'RATE_LIMITED', message: '' }],
    ['INTERNAL as a server fault', gql({ extensions: { code: 'INTERNAL' } }), { kind: 'server' }],
    ['an error without a code as a server fault', gql({ message: 'boom' }), { kind: 'server' }],
    ['only the first error', gql({ extensions: { code: 'INTERNAL' } }, { extensions: { code: 'FORBIDDEN' } }), { kind: 'server' }],
    ['an HTTP error status', new ServerError('bad', { response: res(502), bodyText: 'x' }), { kind: 'server' }],
    ['an answer that did not parse', new ServerParseError(new Error('json'), { response: res(200), bodyText: '<html>' }), { kind: 'server' }],
    ['an empty result', new EmptyResultError(), { kind: 'server' }],
    ['a plain object with errors', { errors: [{ extensions: { code: 'NOT_FOUND' }, message: 'x' }] }, { kind: 'graphql', code: 'NOT_FOUND', message: 'x' }],
    ['a failed fetch', new NetworkFailure(new TypeError('Failed to fetch')), { kind: 'network' }],
    ['a fault in our own code, not a network problem', new TypeError('cannot read properties of undefined'), { kind: 'server' }],
  ])('%s', (_n, e, want) => {
    expect(classifyError(e)).toEqual(want);
  });

  it('calls a refusal a server failure where only network or server is asked', () => {
    expect([failureOf(gql({ extensions: { code: 'FORBIDDEN' } })), failureOf(new NetworkFailure('x'))]).toEqual(['server', 'network']);
  });

  it('marks what the fetch itself rejects as a network failure', async () => {
    const f = transportFetch(async () => {
      throw new TypeError('Failed to fetch');
    });
    await expect(f('http://x')).rejects.toBeInstanceOf(NetworkFailure);
  });

  it('reads the finer reason of the first GraphQL error only', () => {
    expect(errorReason(gql({ extensions: { code: 'FORBIDDEN', reason: 'ROOM_FORBIDDEN' } }))).toBe('ROOM_FORBIDDEN');
    expect(errorReason({ errors: [{ extensions: { reason: 'X' } }] })).toBeNull();
    expect(isRoomForbidden(gql({ extensions: { reason: 'ROOM_FORBIDDEN' } }))).toBe(true);
    expect(isDeviceRequired(gql({ extensions: { reason: 'DEVICE_REQUIRED' } }))).toBe(true);
    expect([isSessionError('UNAUTHENTICATED'), isSessionError('WRONG_SCHOOL_HOST'), isSessionError('FORBIDDEN')]).toEqual([true, true, false]);
  });
});

describe('signed-out reasons', () => {
  it.each([
    ['a revoked session with the reason in lower case', { code: 'UNAUTHENTICATED', reason: 'SESSION_REVOKED', revokedReason: 'password_reset' }, 'PASSWORD_RESET'],
    ['an expired session', { code: 'UNAUTHENTICATED', reason: 'SESSION_EXPIRED' }, 'EXPIRED'],
    ['a revoked session without a reason', { code: 'UNAUTHENTICATED', reason: 'SESSION_REVOKED', revokedReason: '' }, 'EXPIRED'],
    ['another school\u2019s host', { code: 'WRONG_SCHOOL_HOST' }, null],
  ])('%s', (_n, extensions, want) => {
    expect(signedOutFromErrors([{ extensions }])).toBe(want);
  });

  it.each([
    ['', null],
    [null, null],
    ['logout', null],
    ['locked', 'LOCKED'],
    ['SESSION_EXPIRED', 'EXPIRED'],
    ['SOMETHING_NEW', 'EXPIRED'],
  ])('signedOutOf(%j) is %j', (r, want) => {
    expect(signedOutOf(r)).toBe(want);
  });
});
