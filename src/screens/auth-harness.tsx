// Test harness: the sign-in screens behind the real router, against the
// spawned test school server, with a token box and a switchable network.

import { render, waitFor } from '@testing-library/react';
import { ApolloProvider } from '@apollo/client/react';
import { createMemoryHistory, RouterProvider } from '@tanstack/react-router';
import { StrictMode } from 'react';
import { createInstance } from 'i18next';
import { I18nextProvider } from 'react-i18next';
import { expect } from 'vitest';
import { createApolloClient } from '../app/apollo';
import { createAppRouter } from '../app/router';
import { apolloSessionSource } from '../app/router/apollo-source';
import { sessionStores } from '../app/session-stores';
import { initI18n } from '../i18n';
import { transportFetch } from '../lib/errors';
import type { RecentStorage } from '../lib/school-recent';
import type { AuthDeps } from './auth-deps';
import { DeviceLimitScreen } from './DeviceLimitScreen';
import { FirstPasswordScreen } from './FirstPasswordScreen';
import { LoginScreen } from './LoginScreen';

const i18n = initI18n(createInstance());

export interface AuthRig {
  path(): string;
  /** Resolves once the route left `from`. */
  left(from: string): Promise<string>;
  tokens: (string | null)[];
  recent: Map<string, string>;
  remembered: string[];
  network: { down: boolean };
}

export interface RigOptions {
  url: string;
  at?: string;
  code?: string;
  deviceKey?: string;
  /** The keychain's key read; the rig's key when not given. */
  readDeviceKey?: () => Promise<string>;
  setToken?: (t: string | null) => Promise<void>;
  recent?: Map<string, string>;
  now?: number;
}

export function openAuth(o: RigOptions): AuthRig {
  const tokens: (string | null)[] = [];
  let token: string | null = null;
  const recent = o.recent ?? new Map<string, string>();
  const remembered: string[] = [];
  const network = { down: false };
  const storage: RecentStorage = { getItem: (k) => recent.get(k) ?? null, setItem: (k, v) => void recent.set(k, v) };
  const fetchOrFail: typeof fetch = (input, init) =>
    network.down ? Promise.reject(new TypeError('Failed to fetch')) : fetch(input, init);
  const client = createApolloClient({
    uri: `${o.url}/edu/graphql`,
    fetch: transportFetch(fetchOrFail),
    token: async () => token,
    deviceKey: async () => o.deviceKey ?? 'dev-auth-test',
  });
  const setToken =
    o.setToken ??
    (async (t: string | null) => {
      token = t;
    });
  const deps: Partial<AuthDeps> = {
    deviceInfo: async () => ({ label: 'MacBook của em', platform: 'MACOS' }),
    deviceKey: o.readDeviceKey ?? (async () => o.deviceKey ?? 'dev-auth-test'),
    setToken: async (t) => {
      await setToken(t);
      tokens.push(t);
    },
    rememberedSchoolCode: () => o.code ?? '',
    rememberSchoolCode: (c) => void remembered.push(c),
    schoolWebAddress: (c) => `https://${c}.moravine.test`,
    assetUrl: (p) => p ?? null,
    recentStorage: storage,
    now: () => o.now ?? Date.now(),
  };
  const session = { ...apolloSessionSource(sessionStores()), getToken: async () => token, setToken: deps.setToken! };
  const router = createAppRouter({
    session,
    history: createMemoryHistory({ initialEntries: [o.at ?? '/dang-nhap'] }),
    screens: {
      LoginScreen: () => <LoginScreen deps={deps} />,
      FirstPasswordScreen: () => <FirstPasswordScreen deps={deps} />,
      DeviceLimitScreen: () => <DeviceLimitScreen deps={deps} />,
      MyDayScreen: () => <p>home</p>,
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
  const left = (from: string) =>
    waitFor(() => {
      expect(path()).not.toBe(from);
      return path();
    });
  return { path, left, tokens, recent, remembered, network };
}
