// The real router over the real GraphQL client, signed in with a seed token
// against the test school server, at one address: how the screen tests
// open a screen the way the running app would.

import type { ComponentType } from 'react';
import { StrictMode } from 'react';
import { render } from '@testing-library/react';
import { ApolloProvider } from '@apollo/client/react';
import { createMemoryHistory, RouterProvider } from '@tanstack/react-router';
import { createInstance } from 'i18next';
import { I18nextProvider } from 'react-i18next';
import { createApolloClient } from '../app/apollo';
import { createAppRouter, type ScreenName } from '../app/router';
import { apolloSessionSource } from '../app/router/apollo-source';
import { sessionStores } from '../app/session-stores';
import { initI18n } from '../i18n';
import { transportFetch } from '../lib/errors';

const i18n = initI18n(createInstance());

export interface SignedInOptions {
  server: { url: string };
  token: string;
  path: string;
  screens: Partial<Record<ScreenName, ComponentType>>;
  deviceKey: string;
  strict?: boolean;
}

export function openSignedIn({ server, token, path, screens, deviceKey, strict = false }: SignedInOptions) {
  const client = createApolloClient({
    uri: `${server.url}/edu/graphql`,
    fetch: transportFetch(),
    token: async () => token,
    deviceKey: async () => deviceKey,
  });
  const session = { ...apolloSessionSource(sessionStores()), getToken: async () => token, setToken: async () => {} };
  const router = createAppRouter({ session, history: createMemoryHistory({ initialEntries: [path] }), screens });
  const app = (
    <ApolloProvider client={client}>
      <I18nextProvider i18n={i18n}>
        <RouterProvider router={router} />
      </I18nextProvider>
    </ApolloProvider>
  );
  render(strict ? <StrictMode>{app}</StrictMode> : app);
  return { router, client };
}
