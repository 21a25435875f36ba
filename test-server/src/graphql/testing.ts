// Sending the client's own documents to a test server over plain HTTP, as
// one signed-in device or none.

import { print, type DocumentNode } from 'graphql';
import type { TypedDocumentNode } from '@graphql-typed-document-node/core';
import { ADMIT, JOIN_LOBBY, JOIN_SESSION } from '../../../src/api';
import type { SchoolServer } from '../server';
import { createRoot } from './resolvers';

export interface GqlError {
  message: string;
  extensions?: Record<string, unknown>;
}

export interface GqlAnswer<T> {
  status: number;
  data: T | null;
  errors: GqlError[] | undefined;
}

export interface Caller {
  token?: string | null;
  device?: string | null;
  headers?: Record<string, string>;
}

let seq = 0;

/** A request id of the client's form, unique in this process. */
export function requestId(): string {
  return `w-${(++seq).toString(16).padStart(32, '0')}`;
}

export async function gql<T, V>(
  server: { url: string },
  doc: TypedDocumentNode<T, V> | DocumentNode,
  variables?: V,
  caller: Caller = {},
): Promise<GqlAnswer<T>> {
  const op = doc.definitions.find((d) => d.kind === 'OperationDefinition');
  const headers: Record<string, string> = {
    'Content-Type': 'application/json',
    'X-Requested-With': 'moravine',
    'X-Request-ID': requestId(),
    ...(caller.token ? { Authorization: `Bearer ${caller.token}` } : {}),
    ...(caller.device ? { 'X-Moravine-Device': caller.device } : {}),
    ...caller.headers,
  };
  const res = await fetch(`${server.url}/edu/graphql`, {
    method: 'POST',
    headers,
    body: JSON.stringify({ query: print(doc), variables: variables ?? {}, operationName: op && 'name' in op ? op.name?.value : undefined }),
  });
  const text = await res.text();
  const body = JSON.parse(text) as { data?: T | null; errors?: GqlError[] };
  return { status: res.status, data: body.data ?? null, errors: body.errors };
}

/** The data of an answer that must have no errors. */
export async function ok<T, V>(server: { url: string }, doc: TypedDocumentNode<T, V>, variables?: V, caller?: Caller): Promise<T> {
  const a = await gql(server, doc, variables, caller);
  if (a.errors?.length || !a.data) throw new Error(`expected data, got ${JSON.stringify(a.errors)}`);
  return a.data;
}

export const SESSION = 'ses-toan-12';
export const SUBJECT = 'sub-toan-3a';
export const TEACHER = 'seed.gv-lan';
/** The seeded students An and Bình: their tokens, and each as the device they sign in on. */
export const AN = 'seed.an';
export const BINH = 'seed.binh';
export const asAn = { token: AN, device: 'dev-an' };
export const asBinh = { token: BINH, device: 'dev-binh' };

/** A student's way into the class: asked, waits in the lobby, admitted by the teacher, seated. */
export async function seat(server: { url: string }, token: string, device: string) {
  const caller = { token, device };
  const first = (await ok(server, JOIN_SESSION, { subjectId: SUBJECT }, caller)).joinClassSession;
  if (first.outcome !== 'NEEDS_LOBBY') throw new Error(`expected NEEDS_LOBBY, got ${first.outcome}`);
  const entry = (await ok(server, JOIN_LOBBY, { subjectId: SUBJECT }, caller)).joinLobby.entry!;
  await ok(server, ADMIT, { sessionId: SESSION, entryIds: [entry.id] }, { token: TEACHER });
  const seated = (await ok(server, JOIN_SESSION, { subjectId: SUBJECT }, caller)).joinClassSession;
  if (seated.outcome !== 'TOKEN') throw new Error(`expected TOKEN, got ${seated.outcome}`);
  return { entry, seated };
}
