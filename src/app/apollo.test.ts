import { gql, InMemoryCache } from '@apollo/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { NetworkFailure, transportFetch } from '../lib/errors';
import { createApolloClient, setSessionLostHandler, typePolicies } from './apollo';
import { createStaleMicGuard } from './stale-guard';

const SESSION = gql`
  query ClassroomSession($id: ID!) {
    classSession(id: $id) {
      id
      roomLocked
      controller
      hostLostAt
      hostLeftOnPurpose
      myMic
      micPolicy
      micPolicyVersion
    }
  }
`;
const SMALL = gql`
  query SmallRead($id: ID!) {
    classSession(id: $id) {
      id
      roomLocked
    }
  }
`;

function session(v: Record<string, unknown>) {
  return { data: { classSession: { __typename: 'ClassSession', id: 'c1', ...v } } };
}

/** A fetch whose answers the test releases one by one, in any order. */
function heldFetch() {
  const calls: { body: { operationName: string }; headers: Record<string, string>; init: RequestInit; answer(json: unknown): void }[] = [];
  const f = ((_url: string, init: RequestInit) =>
    new Promise<Response>((resolve) => {
      calls.push({
        body: JSON.parse(init.body as string),
        headers: init.headers as Record<string, string>,
        init,
        answer: (json) => resolve(new Response(JSON.stringify(json), { headers: { 'Content-Type': 'application/json' } })),
      });
    })) as unknown as typeof fetch;
  return { calls, f };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

afterEach(() => setSessionLostHandler(null));

describe('the client', () => {
  function client(token: string | null = 'tok') {
    const h = heldFetch();
    const c = createApolloClient({ uri: 'http://h/edu/graphql', fetch: h.f, token: async () => token, deviceKey: async () => 'dev' });
    return { c, h };
  }

  it('sends the backend headers and no cookies', async () => {
    const { c, h } = client();
    const q = c.query({ query: SMALL, variables: { id: 'c1' }, context: { headers: { 'X-Extra': '1' } } });
    await flush();
    const { headers, init } = h.calls[0]!;
    // The HTTP link sends header names in lower case.
    expect([headers['x-requested-with'], headers.authorization, headers['x-moravine-device'], headers['x-extra'], init.credentials]).toEqual(['moravine', 'Bearer tok', 'dev', '1', 'omit']);
    expect(headers['x-request-id']).toMatch(/^w-[0-9a-f]{32}$/);
    h.calls[0]!.answer(session({ roomLocked: false }));
    await q;
  });

  it('keeps the newer answer when two reads of a session come back out of order', async () => {
    const { c, h } = client();
    const opts = { query: SESSION, variables: { id: 'c1' }, fetchPolicy: 'network-only', context: { queryDeduplication: false } } as const;
    const a = c.query(opts);
    await flush();
    const b = c.query(opts);
    await flush();
    h.calls[1]!.answer(session({ roomLocked: true, controller: 'B', hostLostAt: null, hostLeftOnPurpose: true, myMic: 'ON', micPolicy: 'OPEN', micPolicyVersion: 3 }));
    await b;
    h.calls[0]!.answer(session({ roomLocked: false, controller: 'A', hostLostAt: 'x', hostLeftOnPurpose: false, myMic: 'OFF', micPolicy: 'MUTED', micPolicyVersion: 2 }));
    await a;
    const cached = c.readQuery({ query: SESSION, variables: { id: 'c1' } }) as { classSession: Record<string, unknown> };
    expect(cached.classSession).toMatchObject({ roomLocked: true, controller: 'B', hostLostAt: null, hostLeftOnPurpose: true, myMic: 'ON', micPolicy: 'OPEN', micPolicyVersion: 3 });
  });

  it('starts the session-lost flow on a session error, but not for the logout itself', async () => {
    const lost = vi.fn();
    setSessionLostHandler(lost);
    const { c, h } = client();
    const LOGOUT = gql`
      mutation ClassroomLogout {
        logout
      }
    `;
    const unauth = { errors: [{ message: 'x', extensions: { code: 'UNAUTHENTICATED', reason: 'SESSION_REVOKED', revokedReason: 'LOCKED' } }] };
    const q = c.query({ query: SMALL, variables: { id: 'c1' } }).catch((e) => e);
    const m = c.mutate({ mutation: LOGOUT }).catch((e) => e);
    await flush();
    h.calls[0]!.answer(unauth);
    h.calls[1]!.answer(unauth);
    await q;
    await m;
    expect(lost.mock.calls).toEqual([['LOCKED']]);
  });

  it('reports a failed fetch as a network failure', async () => {
    const c = createApolloClient({
      uri: 'http://h/edu/graphql',
      fetch: transportFetch(async () => {
        throw new TypeError('Failed to fetch');
      }),
      token: async () => null,
      deviceKey: async () => null,
    });
    await expect(c.query({ query: SMALL, variables: { id: 'c1' } })).rejects.toBeInstanceOf(NetworkFailure);
  });
});

describe('the stale guard', () => {
  it('does not let a small read answered first make a later full read\u2019s myMic count as old', () => {
    const g = createStaleMicGuard(['myMic']);
    const full = g.issue();
    const small = g.issue();
    g.apply(session({ roomLocked: true }).data, small);
    const fullData = session({ roomLocked: false, myMic: 'ON' }).data;
    g.apply(fullData, full);
    expect(fullData.classSession).toMatchObject({ roomLocked: true, myMic: 'ON' });
  });

  it('takes an equal mic policy version as the newest', () => {
    const g = createStaleMicGuard();
    const d1 = session({ micPolicy: 'OPEN', micPolicyVersion: 4 }).data;
    g.apply(d1, g.issue());
    const d2 = session({ micPolicy: 'MUTED', micPolicyVersion: 4 }).data;
    g.apply(d2, g.issue());
    const d3 = session({ micPolicy: 'OPEN', micPolicyVersion: 3 }).data;
    g.apply(d3, g.issue());
    expect(d3.classSession).toMatchObject({ micPolicy: 'MUTED', micPolicyVersion: 4 });
  });
});

describe('cache policies', () => {
  const PERSON = gql`
    query Person {
      person {
        id
        fullName
        givenName
      }
    }
  `;

  it('keeps a known name when a later answer sends it empty, also after an overwriting re-fetch', () => {
    const cache = new InMemoryCache({ typePolicies });
    const write = (fullName: string, overwrite = false) =>
      cache.writeQuery({ query: PERSON, data: { person: { __typename: 'RoomPerson', id: 'p1', fullName, givenName: '' } }, overwrite });
    write('Nguyễn Văn An');
    write('');
    expect((cache.readQuery({ query: PERSON }) as { person: { fullName: string } }).person.fullName).toBe('Nguyễn Văn An');
    write('', true);
    expect((cache.readQuery({ query: PERSON }) as { person: { fullName: string } }).person.fullName).toBe('Nguyễn Văn An');
  });

  it('replaces a board\u2019s page list whole', () => {
    const cache = new InMemoryCache({ typePolicies });
    const Q = gql`
      query B {
        board {
          id
          pages {
            id
          }
        }
      }
    `;
    const write = (ids: string[]) => cache.writeQuery({ query: Q, data: { board: { __typename: 'Board', id: 'b', pages: ids.map((id) => ({ __typename: 'BoardPage', id })) } } });
    write(['p1', 'p2', 'p3']);
    write(['p3', 'p1']);
    expect((cache.readQuery({ query: Q }) as { board: { pages: { id: string }[] } }).board.pages.map((p) => p.id)).toEqual(['p3', 'p1']);
  });

  it('keeps one room entry whether a document leaves an argument out or sends it as null', () => {
    const cache = new InMemoryCache({ typePolicies });
    const FULL = gql`
      query Full($subjectId: ID, $slug: String, $sessionId: ID) {
        roomEntry(subjectId: $subjectId, slug: $slug, sessionId: $sessionId) {
          subjectId
          state
        }
      }
    `;
    const LEVEL = gql`
      query Level($subjectId: ID!) {
        roomEntry(subjectId: $subjectId) {
          subjectId
          boardUiLevel
        }
      }
    `;
    cache.writeQuery({
      query: FULL,
      variables: { subjectId: 's1', slug: null, sessionId: null },
      data: { roomEntry: { __typename: 'RoomEntry', subjectId: 's1', state: 'OPEN' } },
    });
    cache.writeQuery({
      query: LEVEL,
      variables: { subjectId: 's1' },
      data: { roomEntry: { __typename: 'RoomEntry', subjectId: 's1', boardUiLevel: 'FULL' } },
    });
    const root = cache.extract().ROOT_QUERY as Record<string, unknown>;
    expect(Object.keys(root).filter((k) => k.startsWith('roomEntry'))).toEqual(['roomEntry:{"subjectId":"s1"}']);
    expect(cache.readQuery({ query: FULL, variables: { subjectId: 's1', slug: null, sessionId: null } })).toEqual({
      roomEntry: { __typename: 'RoomEntry', subjectId: 's1', state: 'OPEN' },
    });
    // Another lesson stays apart.
    cache.writeQuery({
      query: FULL,
      variables: { subjectId: null, slug: 'toan-6a', sessionId: null },
      data: { roomEntry: { __typename: 'RoomEntry', subjectId: 's2', state: 'OPEN' } },
    });
    expect(Object.keys(cache.extract().ROOT_QUERY as object).filter((k) => k.startsWith('roomEntry'))).toHaveLength(2);
  });
});
