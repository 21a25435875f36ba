// The one failure shape screens and stores see. A refusal (the server said
// no, with a code the client understands) is told apart from a server
// fault and from a real network failure, because only the last one may ask
// the student to check the network.

import { CombinedGraphQLErrors, CombinedProtocolErrors, ServerError, ServerParseError } from '@apollo/client/errors';

export const REFUSAL_CODES = [
  'UNAUTHENTICATED',
  'FORBIDDEN',
  'WRONG_SCHOOL_HOST',
  'NOT_FOUND',
  'RATE_LIMITED',
  'BAD_REQUEST',
] as const;
export type RefusalCode = (typeof REFUSAL_CODES)[number];

export type AppError =
  | { kind: 'network' }
  | { kind: 'server' }
  | { kind: 'graphql'; code: RefusalCode; message: string };

/** Raised by a caller whose mutation answered without data. */
export class EmptyResultError extends Error {
  constructor() {
    super('Máy chủ không trả kết quả');
    this.name = 'EmptyResultError';
  }
}

/**
 * A request that got no answer at all: the fetch itself failed. Every fetch
 * of the front end goes through `transportFetch`, which marks its failures
 * with this type, so nothing else (a fault in our own code) passes for one.
 */
export class NetworkFailure extends Error {
  constructor(readonly cause: unknown) {
    super(cause instanceof Error ? cause.message : String(cause));
    this.name = 'NetworkFailure';
  }
}

/** fetch whose rejections are network failures. */
export function transportFetch(f: typeof fetch = (...a) => globalThis.fetch(...a)): typeof fetch {
  return (input, init) =>
    f(input, init).catch((e: unknown) => {
      throw new NetworkFailure(e);
    });
}

interface GraphQLErrorLike {
  message?: unknown;
  extensions?: Record<string, unknown> | null;
}

function isRefusal(code: unknown): code is RefusalCode {
  return typeof code === 'string' && (REFUSAL_CODES as readonly string[]).includes(code);
}

export function fromGraphQLErrors(errors: readonly GraphQLErrorLike[]): AppError {
  const first = errors[0];
  const code = first?.extensions?.code;
  if (!isRefusal(code)) return { kind: 'server' };
  const message = typeof first?.message === 'string' ? first.message.trim() : '';
  return { kind: 'graphql', code, message };
}

function errorsOf(e: unknown): readonly GraphQLErrorLike[] | null {
  if (typeof e !== 'object' || e === null) return null;
  const errs = (e as { errors?: unknown }).errors;
  return Array.isArray(errs) ? (errs as GraphQLErrorLike[]) : null;
}

export function classifyError(e: unknown): AppError {
  if (CombinedGraphQLErrors.is(e)) return fromGraphQLErrors(e.errors);
  if (ServerError.is(e) || ServerParseError.is(e) || CombinedProtocolErrors.is(e)) return { kind: 'server' };
  if (e instanceof EmptyResultError) return { kind: 'server' };
  if (e instanceof NetworkFailure) return { kind: 'network' };
  const errs = errorsOf(e);
  if (errs) return fromGraphQLErrors(errs);
  return { kind: 'server' };
}

/** Only a real network failure is `network`; everything else, refusals included, is `server`. */
export function failureOf(e: unknown): 'network' | 'server' {
  return classifyError(e).kind === 'network' ? 'network' : 'server';
}

export function isSessionError(code: string | null | undefined): boolean {
  return code === 'UNAUTHENTICATED' || code === 'WRONG_SCHOOL_HOST';
}

/** `extensions.reason` of the first GraphQL error, else null. */
export function errorReason(e: unknown): string | null {
  if (!CombinedGraphQLErrors.is(e)) return null;
  const r = e.errors[0]?.extensions?.reason;
  return typeof r === 'string' ? r : null;
}

/** The school requires a working microphone and camera. */
export function isDeviceRequired(e: unknown): boolean {
  return errorReason(e) === 'DEVICE_REQUIRED';
}

/** The class is only for its teachers and students. */
export function isRoomForbidden(e: unknown): boolean {
  return errorReason(e) === 'ROOM_FORBIDDEN';
}
