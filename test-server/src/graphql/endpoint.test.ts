// The endpoint as the client meets it: error shapes, the switches that make
// one operation fail, the request log, and what is not served at all.

import { readdirSync, readFileSync } from 'node:fs';
import { graphql, Kind, parse } from 'graphql';
import { schema } from '../../../src/api/schema';
import { describe, expect, it } from 'vitest';
import { LOGOUT, ME, MY_DAY, RAISED_HANDS, SCHOOL_BY_CODE } from '../../../src/api';
import type { SchoolServer } from '../server';
import { control, sleep } from '../testing/harness';
import type { GqlLogEntry } from './endpoint';
import { NOT_SERVED, unavailableFor, unservedFields } from './resolvers';
import { gql, ok } from './testing';
import { useTestServer } from '../testing/use-server';

const AN = 'seed.an';
let server: SchoolServer;

useTestServer((s) => (server = s));

const fault = (spec: Record<string, unknown>) => control<{ id: number }>(server, 'fault', spec);

describe('refusals carry the code, reason and revoked reason the client classifies', () => {
  it.each([
    ['no token', null, undefined, { code: 'UNAUTHENTICATED' }],
    ['a token the server does not know', 'seed.nobody', undefined, { code: 'UNAUTHENTICATED', reason: 'SESSION_EXPIRED' }],
    ['a token revoked with a reason', AN, 'PASSWORD_RESET', { code: 'UNAUTHENTICATED', reason: 'SESSION_REVOKED', revokedReason: 'PASSWORD_RESET' }],
    ['a token signed out by its owner', AN, 'logout', { code: 'UNAUTHENTICATED', reason: 'SESSION_REVOKED', revokedReason: 'LOGOUT' }],
  ])('%s', async (_what, token, revoke, extensions) => {
    if (revoke === 'logout') await ok(server, LOGOUT, {}, { token: AN });
    else if (revoke) server.world.revoke(AN, revoke);
    const a = await gql(server, MY_DAY, {}, { token });
    expect(a.data).toBeNull();
    expect(a.errors).toHaveLength(1);
    expect(a.errors![0]!.extensions).toEqual(extensions);
  });

  it('a session of one school used at another school’s address is WRONG_SCHOOL_HOST', async () => {
    const at = (host: string) => gql(server, MY_DAY, {}, { token: AN, headers: { 'X-Forwarded-Host': host } });
    expect((await at('maimai.moravine.test')).errors![0]!.extensions).toEqual({ code: 'WRONG_SCHOOL_HOST' });
    expect((await at('hoasen.moravine.test')).errors).toBeUndefined();
  });

  it('an invalid document or variable is BAD_REQUEST, not a server fault', async () => {
    const res = await fetch(`${server.url}/edu/graphql`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ query: 'query ClassroomSchoolByCode($code: String!) { schoolByCode(code: $code) { code } }', variables: {} }),
    });
    const body = (await res.json()) as { errors: { extensions: { code: string } }[] };
    expect(body.errors[0]!.extensions.code).toBe('BAD_REQUEST');
  });
});

describe('bodies and documents it will not run', () => {
  const post = (body: string) => fetch(`${server.url}/edu/graphql`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body });

  it.each([
    ['a query nested 20,000 levels deep', `query ClassroomMe { ${'me { '.repeat(20_000)}${'}'.repeat(20_000)} }`],
    ['a query one field deeper than allowed', `query ClassroomMe { ${'me { '.repeat(15)}id${' }'.repeat(15)} }`],
  ])('refuses %s as BAD_REQUEST and goes on answering', async (_what, query) => {
    const res = await post(JSON.stringify({ query }));
    const body = (await res.json()) as { data?: unknown; errors: { message: string; extensions: { code: string } }[] };
    expect([res.status, body.data, body.errors[0]!.extensions.code]).toEqual([200, undefined, 'BAD_REQUEST']);
    expect(body.errors[0]!.message).toMatch(/too deep/);
    expect((await ok(server, ME, {}, { token: AN })).me).toBeTruthy();
  });

  it('answers a body over its size with 413, and not as a body that is not JSON', async () => {
    const res = await post(JSON.stringify({ query: 'query ClassroomMe { me { id } }', pad: 'x'.repeat(2 * 1024 * 1024) }));
    const body = (await res.json()) as { errors: { message: string; extensions: { code: string } }[] };
    expect([res.status, body.errors[0]!.extensions.code]).toEqual([413, 'BAD_REQUEST']);
    expect(body.errors[0]!.message).not.toMatch(/not JSON/);
    expect((await ok(server, ME, {}, { token: AN })).me).toBeTruthy();
  });
});

/** Operation names of the client's documents whose root fields are not all served. */
function unservedOperations(): string[] {
  const missing = new Set(unservedFields());
  const dir = new URL('../../../src/api/documents/', import.meta.url);
  const names: string[] = [];
  for (const file of readdirSync(dir).filter((f) => f.endsWith('.graphql'))) {
    for (const d of parse(readFileSync(new URL(file, dir), 'utf8')).definitions) {
      if (d.kind !== Kind.OPERATION_DEFINITION) continue;
      const roots = d.selectionSet.selections.flatMap((s) => (s.kind === Kind.FIELD ? [s.name.value] : []));
      if (roots.some((r) => missing.has(r))) names.push(d.name!.value);
    }
  }
  return names.sort();
}

describe('what is not served', () => {
  it('answers UNAVAILABLE, a server fault for the client', async () => {
    // Every field the client asks is served now; a field left out answers so.
    const a = await graphql({ schema, source: 'query ClassroomSessionRecord($s: ID!) { sessionRecord(sessionId: $s) { __typename } }', rootValue: unavailableFor({}, ['sessionRecord']), variableValues: { s: 'ses-toan-12' } });
    expect(a.errors![0]).toMatchObject({ message: NOT_SERVED, extensions: { code: 'UNAVAILABLE' } });
  });

  it('is the list the README gives', () => {
    const readme = readFileSync(new URL('../../README.md', import.meta.url), 'utf8');
    const from = readme.indexOf('### Not served');
    const to = readme.indexOf('\n#', from + 1);
    const listed = [...readme.slice(from, to < 0 ? undefined : to).matchAll(/`([A-Z][a-z]\w+)`/g)].map((m) => m[1]!);
    expect(from).toBeGreaterThan(0);
    expect(listed.sort()).toEqual(unservedOperations());
  });
});

describe('fault switches, per operation', () => {
  it('gql-refusal fails only the named operation, with its code and reason, as often as counted', async () => {
    await fault({ kind: 'gql-refusal', operation: 'ClassroomMyDay', code: 'RATE_LIMITED', reason: 'SLOW_DOWN', message: 'chậm lại', count: 1 });
    expect((await gql(server, ME, {}, { token: AN })).errors).toBeUndefined();
    const refused = await gql(server, MY_DAY, {}, { token: AN });
    expect(refused).toMatchObject({ status: 200, data: null, errors: [{ message: 'chậm lại', extensions: { code: 'RATE_LIMITED', reason: 'SLOW_DOWN' } }] });
    expect((await gql(server, MY_DAY, {}, { token: AN })).errors).toBeUndefined();
  });

  it('gql-status answers the status with a body that is not GraphQL', async () => {
    await fault({ kind: 'gql-status', operation: 'ClassroomMe', status: 502 });
    const res = await fetch(`${server.url}/edu/graphql`, { method: 'POST', body: JSON.stringify({ query: 'query ClassroomMe { me { id } }' }) });
    expect(res.status).toBe(502);
  });

  it('gql-garbage answers 200 with a body that does not parse', async () => {
    await fault({ kind: 'gql-garbage', operation: 'ClassroomMe' });
    const res = await fetch(`${server.url}/edu/graphql`, { method: 'POST', body: JSON.stringify({ query: 'query ClassroomMe { me { id } }' }) });
    expect(res.status).toBe(200);
    await expect(res.json()).rejects.toThrow();
  });

  it('gql-delay holds the operation while others answer', async () => {
    await fault({ kind: 'gql-delay', operation: 'ClassroomMe', ms: 400 });
    const order: string[] = [];
    const slow = gql(server, ME, {}, { token: AN }).then(() => order.push('ClassroomMe'));
    await gql(server, SCHOOL_BY_CODE, { code: 'hoasen' }).then(() => order.push('ClassroomSchoolByCode'));
    await slow;
    expect(order).toEqual(['ClassroomSchoolByCode', 'ClassroomMe']);
  });

  it('gql-hang never answers; a reset drops the held request', async () => {
    await fault({ kind: 'gql-hang', operation: 'ClassroomMe' });
    let settled = false;
    const hung = gql(server, ME, {}, { token: AN }).finally(() => {
      settled = true;
    });
    await ok(server, SCHOOL_BY_CODE, { code: 'hoasen' });
    // Held, not merely still on its way.
    while (!(await control<GqlLogEntry[]>(server, 'graphql/log')).some((e) => e.operationName === 'ClassroomMe')) await sleep(10);
    expect(settled).toBe(false);
    await control(server, 'reset', {});
    await expect(hung).rejects.toThrow();
  });

  it('gql-hold keeps the answers back while it stands, then they come as usual', async () => {
    const { id } = await fault({ kind: 'gql-hold', operation: 'ClassroomMe' });
    let settled = false;
    const held = [0, 1].map(() => gql(server, ME, {}, { token: AN }).finally(() => (settled = true)));
    await ok(server, SCHOOL_BY_CODE, { code: 'hoasen' });
    while ((await control<GqlLogEntry[]>(server, 'graphql/log')).filter((e) => e.operationName === 'ClassroomMe').length < 2) await sleep(10);
    expect(settled).toBe(false);
    await control(server, `fault/${id}`, undefined, 'DELETE');
    for (const answer of await Promise.all(held)) expect(answer.errors).toBeUndefined();
  });
});

describe('the request log', () => {
  it('keeps operation, variables and headers, the bearer token only as whose it is', async () => {
    await gql(server, RAISED_HANDS, { sessionId: 'ses-toan-12' }, { token: AN, device: 'dev-an-1' });
    await gql(server, MY_DAY, {}, { token: 'seed.nobody' });
    const log = await control<GqlLogEntry[]>(server, 'graphql/log');
    expect(log.map((e) => [e.operationName, e.errorCode])).toEqual([
      ['ClassroomRaisedHands', null],
      ['ClassroomMyDay', 'UNAUTHENTICATED'],
    ]);
    const [first, second] = log;
    expect(first!.variables).toEqual({ sessionId: 'ses-toan-12' });
    expect(first!.headers).toMatchObject({
      authorization: 'Bearer <token of u-an>',
      'x-moravine-device': 'dev-an-1',
      'x-requested-with': 'moravine',
      'x-request-id': expect.stringMatching(/^w-[0-9a-f]{32}$/),
    });
    expect(second!.headers.authorization).toBe('Bearer <unknown token>');
    expect(JSON.stringify(log)).not.toContain('seed.');
  });
});
