// Test harness: the join routes behind the real router, in strict mode,
// against the spawned test school server, with a token box, a keychain
// stand-in for the link scope and a switchable network.

import { render, waitFor } from '@testing-library/react';
import { ApolloProvider } from '@apollo/client/react';
import { createMemoryHistory, RouterProvider } from '@tanstack/react-router';
import { StrictMode } from 'react';
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createInstance } from 'i18next';
import { I18nextProvider } from 'react-i18next';
import { expect } from 'vitest';
import { createApolloClient } from '../app/apollo';
import { createAppRouter } from '../app/router';
import { apolloSessionSource } from '../app/router/apollo-source';
import { sessionStores } from '../app/session-stores';
import { initI18n } from '../i18n';
import { transportFetch } from '../lib/errors';
import type { LinkScope } from '../lib/link-scope';
import { control } from '../../test-server/src/testing/control';
import { JoinScreen, type JoinScreenDeps } from './JoinScreen';
import { JoinTokenScreen } from './JoinTokenScreen';

const i18n = initI18n(createInstance());

// Paths from the text of the address: a URL object here would be the page's.
const FIXTURES = resolve(dirname(fileURLToPath(import.meta.url)), '../../test-server/fixtures');
const readJson = (name: string) => JSON.parse(readFileSync(`${FIXTURES}/${name}`, 'utf8')) as { joinLinks?: unknown[] };

/** The demo school with the join tests' extra links, laid out from `now`. */
export async function resetJoinSchool(server: { url: string }, now: number): Promise<void> {
  const seed = readJson('demo-school.json');
  const extra = readJson('join-links.json').joinLinks ?? [];
  await control(server, 'reset', { seed: { ...seed, joinLinks: [...(seed.joinLinks ?? []), ...extra] }, now });
}

export interface JoinRig {
  path(): string;
  /** Resolves once the route is `to`. */
  reaches(to: string | RegExp): Promise<void>;
  historyLength(): number;
  token: { value: string | null };
  scopes: (LinkScope | null)[];
  launched: string[];
  network: { down: boolean };
}

export interface JoinRigOptions {
  url: string;
  at: string;
  /** The machine's session before the link. */
  token?: string | null;
  deviceKey?: string;
  deps?: Partial<JoinScreenDeps>;
}

export function openJoin(o: JoinRigOptions): JoinRig {
  const token = { value: o.token ?? null };
  const scopes: (LinkScope | null)[] = [];
  const launched: string[] = [];
  const network = { down: false };
  const fetchOrFail: typeof fetch = (input, init) =>
    network.down ? Promise.reject(new TypeError('Failed to fetch')) : fetch(input, init);
  const client = createApolloClient({
    uri: `${o.url}/edu/graphql`,
    fetch: transportFetch(fetchOrFail),
    token: async () => token.value,
    deviceKey: async () => o.deviceKey ?? 'dev-join-test',
  });
  const deps: Partial<JoinScreenDeps> = {
    deviceInfo: async () => ({ label: 'MacBook của em', platform: 'MACOS' }),
    setToken: async (t) => {
      token.value = t;
    },
    setLinkScope: async (s) => void scopes.push(s),
    // The shell unless a test says otherwise: it never tries the application.
    browser: { inShell: true, userAgent: '', maxTouchPoints: 0 },
    launch: (url) => void launched.push(url),
    ...o.deps,
  };
  const session = {
    ...apolloSessionSource(sessionStores()),
    getToken: async () => token.value,
    setToken: async (t: string | null) => void (token.value = t),
  };
  const router = createAppRouter({
    session,
    history: createMemoryHistory({ initialEntries: [o.at] }),
    screens: {
      JoinTokenScreen,
      JoinScreen: () => <JoinScreen deps={deps} />,
      LoginScreen: () => <p>sign-in</p>,
    },
  });
  render(
    <StrictMode>
      <ApolloProvider client={client}>
        <I18nextProvider i18n={i18n}>
          <RouterProvider router={router} />
        </I18nextProvider>
      </ApolloProvider>
    </StrictMode>,
  );
  const path = () => router.state.location.pathname;
  const reaches = (to: string | RegExp) =>
    waitFor(() => {
      if (typeof to === 'string') expect(path()).toBe(to);
      else expect(path()).toMatch(to);
    });
  return { path, reaches, historyLength: () => router.history.length, token, scopes, launched, network };
}
