// The page's one GraphQL client: error link, headers, the stale guard and
// the HTTP link, in that order, over a normalised cache. Nothing is retried
// automatically; a screen that wants another try asks again.

import { ApolloClient, InMemoryCache, type FieldPolicy, type TypePolicies } from '@apollo/client';
import { CombinedGraphQLErrors } from '@apollo/client/errors';
import { ApolloLink } from '@apollo/client/link';
import { SetContextLink } from '@apollo/client/link/context';
import { ErrorLink } from '@apollo/client/link/error';
import { HttpLink } from '@apollo/client/link/http';
import { fromGraphQLErrors, isSessionError, transportFetch } from '../lib/errors';
import { backendHeaders, shellHeaderSources, type HeaderSources } from '../lib/backend-headers';
import { GRAPHQL_URL } from '../lib/shell';
import { signedOutFromErrors, type SignedOut } from '../lib/signed-out';
import { createStaleMicGuard } from './stale-guard';

/** Handles its own outcome: its session error must not start the session-lost flow. */
export const LOGOUT_OPERATION = 'ClassroomLogout';

type LostHandler = (reason: SignedOut | null) => void;
let lostHandler: LostHandler | null = null;

/** Before a handler is installed, a loss is ignored. */
export function setSessionLostHandler(h: LostHandler | null): void {
  lostHandler = h;
}

/** Announces a session loss on the same road as a GraphQL session error. */
export function reportSessionLost(reason: SignedOut | null): void {
  lostHandler?.(reason);
}

/**
 * A name the server could not look up comes as "": it must not replace a
 * known one, also after a re-fetch that overwrote the entry.
 */
export const keepKnownName: FieldPolicy<string> = {
  merge(existing, incoming, { storage }) {
    if (typeof incoming === 'string' && incoming !== '') {
      storage.known = incoming;
      return incoming;
    }
    return existing || (storage.known as string | undefined) || incoming || '';
  },
};

/**
 * One room entry per lesson, whichever arguments a document names: an
 * argument sent as null must not make a second cache entry beside the one
 * that left it out.
 */
export const roomEntryKeyArgs: FieldPolicy['keyArgs'] = (args) =>
  ['subjectId', 'slug', 'sessionId'].filter((k) => args?.[k] != null);

export const typePolicies: TypePolicies = {
  Query: { fields: { roomEntry: { keyArgs: roomEntryKeyArgs } } },
  School: { keyFields: ['code'] },
  MyDay: { keyFields: ['date'] },
  Lesson: { keyFields: false },
  Device: { keyFields: ['id'] },
  RoomPerson: { fields: { fullName: keepKnownName, givenName: keepKnownName } },
  // The server owns the page order: a new list replaces the old whole.
  Board: { fields: { pages: { merge: (_existing: unknown, incoming: unknown) => incoming } } },
  // Two queries read different fields of the same entry.
  RoomEntry: { keyFields: false, merge: true },
};

export interface ClientDeps extends HeaderSources {
  uri: string;
  fetch: typeof fetch;
}

const defaultDeps = (): ClientDeps => ({ ...shellHeaderSources, uri: GRAPHQL_URL, fetch: transportFetch() });

/** The backend's headers, after any the caller gave. */
export function headersLink(src: HeaderSources): ApolloLink {
  return new SetContextLink(async (prev) => ({
    headers: { ...(prev.headers as Record<string, string> | undefined), ...(await backendHeaders(src)) },
  }));
}

export const errorLink = new ErrorLink(({ error, operation }) => {
  if (!CombinedGraphQLErrors.is(error)) return;
  const app = fromGraphQLErrors(error.errors);
  if (app.kind === 'graphql' && isSessionError(app.code) && operation.operationName !== LOGOUT_OPERATION) {
    reportSessionLost(signedOutFromErrors(error.errors));
  }
});

export function createApolloClient(deps: ClientDeps = defaultDeps()): ApolloClient {
  const guard = createStaleMicGuard(['myMic']);
  const http = new HttpLink({ uri: deps.uri, credentials: 'omit', fetch: deps.fetch });
  return new ApolloClient({
    link: ApolloLink.from([errorLink, headersLink(deps), guard.link, http]),
    cache: new InMemoryCache({ typePolicies }),
  });
}
