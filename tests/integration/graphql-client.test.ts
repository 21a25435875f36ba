// The front end's GraphQL client against the local test school server, over
// real HTTP: what the server receives from it, and how every kind of failure
// the server can produce comes out of the client's classification.

import type { DocumentNode } from 'graphql';
import { describe, expect, it } from 'vitest';
import { ME, MY_DAY, RAISE_HAND, SCHOOL_BY_CODE, SESSION_RECORD } from '../../src/api';
import { createApolloClient } from '../../src/app/apollo';
import { classifyError, transportFetch, type AppError } from '../../src/lib/errors';
import type { GqlLogEntry } from '../../test-server/src/graphql/endpoint';
import type { SchoolServer } from '../../test-server/src/server';
import { control, testServer } from '../../test-server/src/testing/harness';
import { useTestServer } from '../../test-server/src/testing/use-server';

let server: SchoolServer;

useTestServer((s) => (server = s));

function client(on: { url: string }, token: string | null, deviceKey: string | null = 'dev-it-1') {
  return createApolloClient({
    uri: `${on.url}/edu/graphql`,
    fetch: transportFetch(),
    token: async () => token,
    deviceKey: async () => deviceKey,
  });
}

/** The failure of one network read, as the screens would see it. */
async function failureOf(c: ReturnType<typeof client>, query: DocumentNode, variables: Record<string, unknown> = {}): Promise<AppError> {
  try {
    await c.query({ query, variables, fetchPolicy: 'network-only' });
  } catch (e) {
    return classifyError(e);
  }
  throw new Error('the read did not fail');
}

const log = () => control<GqlLogEntry[]>(server, 'graphql/log');

describe('what the server receives', () => {
  it('the backend headers on every operation, a fresh request id each time, and the variables', async () => {
    const c = client(server, 'seed.an');
    await c.query({ query: ME, fetchPolicy: 'network-only' });
    await c.query({ query: SCHOOL_BY_CODE, variables: { code: 'hoasen' }, fetchPolicy: 'network-only' });
    const [me, school] = await log();
    for (const e of [me!, school!]) {
      expect(e.headers).toMatchObject({
        'x-requested-with': 'moravine',
        'x-request-id': expect.stringMatching(/^w-[0-9a-f]{32}$/),
        authorization: 'Bearer <token of u-an>',
        'x-moravine-device': 'dev-it-1',
      });
    }
    expect(me!.headers['x-request-id']).not.toBe(school!.headers['x-request-id']);
    expect([me!.operationName, school!.operationName]).toEqual(['ClassroomMe', 'ClassroomSchoolByCode']);
    expect(school!.variables).toEqual({ code: 'hoasen' });
  });

  it('no Authorization nor device header when the device holds neither', async () => {
    await client(server, null, null).query({ query: SCHOOL_BY_CODE, variables: { code: 'hoasen' }, fetchPolicy: 'network-only' });
    const [e] = await log();
    expect(e!.headers).not.toHaveProperty('authorization');
    expect(e!.headers).not.toHaveProperty('x-moravine-device');
    expect(e!.headers['x-requested-with']).toBe('moravine');
  });

  it('answers the client with data it reads', async () => {
    const { data } = await client(server, 'seed.an').query({ query: ME, fetchPolicy: 'network-only' });
    expect(data?.me).toMatchObject({ id: 'u-an', school: { code: 'hoasen' } });
  });
});

describe('failures, classified', () => {
  const refusal = (code: string, message = 'từ chối') => ({ kind: 'gql-refusal', operation: 'ClassroomMyDay', code, message });

  it.each<[string, Record<string, unknown> | null, DocumentNode, AppError]>([
    ['a refusal switched on', refusal('FORBIDDEN', '  không được  '), MY_DAY, { kind: 'graphql', code: 'FORBIDDEN', message: 'không được' }],
    ['a rate limit switched on', refusal('RATE_LIMITED'), MY_DAY, { kind: 'graphql', code: 'RATE_LIMITED', message: 'từ chối' }],
    ['an INTERNAL error', refusal('INTERNAL'), MY_DAY, { kind: 'server' }],
    ['HTTP 502', { kind: 'gql-status', operation: 'ClassroomMyDay', status: 502 }, MY_DAY, { kind: 'server' }],
    ['a body that does not parse', { kind: 'gql-garbage', operation: 'ClassroomMyDay' }, MY_DAY, { kind: 'server' }],
    ['a staff record asked for by a student', null, SESSION_RECORD, { kind: 'graphql', code: 'FORBIDDEN', message: 'Chỉ giáo viên, trợ giảng của môn' }],
  ])('%s', async (_what, fault, query, want) => {
    if (fault) await control(server, 'fault', fault);
    expect(await failureOf(client(server, 'seed.an'), query, { sessionId: 'ses-toan-12' })).toEqual(want);
  });

  it('the server’s own refusals: a missing session, a student not in the room', async () => {
    expect(await failureOf(client(server, null), MY_DAY)).toMatchObject({ kind: 'graphql', code: 'UNAUTHENTICATED' });
    const c = client(server, 'seed.an');
    const e = await c.mutate({ mutation: RAISE_HAND, variables: { sessionId: 'ses-toan-12' } }).then(
      () => null,
      (x: unknown) => classifyError(x),
    );
    expect(e).toMatchObject({ kind: 'graphql', code: 'FORBIDDEN' });
  });

  it('a server that is not there is a network failure', async () => {
    const gone = await testServer();
    await gone.close();
    expect(await failureOf(client(gone, 'seed.an'), ME)).toEqual({ kind: 'network' });
  });
});
