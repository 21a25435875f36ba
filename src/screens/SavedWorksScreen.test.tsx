// @vitest-environment jsdom
// The saved-works screen against the test school server, behind the real router.

import { describe, expect, it } from 'vitest';
import { render, screen, waitFor } from '@testing-library/react';
import { ApolloProvider } from '@apollo/client/react';
import { createMemoryHistory, RouterProvider } from '@tanstack/react-router';
import { createInstance } from 'i18next';
import { I18nextProvider } from 'react-i18next';
import { createApolloClient } from '../app/apollo';
import { createAppRouter } from '../app/router';
import { apolloSessionSource } from '../app/router/apollo-source';
import { sessionStores } from '../app/session-stores';
import { initI18n } from '../i18n';
import { transportFetch } from '../lib/errors';
import { control } from '../../test-server/src/testing/control';
import { useSpawnedSchool } from './school-rig';
import { SavedWorksScreen, savedWorksStatus } from './SavedWorksScreen';

const server = useSpawnedSchool();

const i18n = initI18n(createInstance());

function open(token: string) {
  const client = createApolloClient({
    uri: `${server.url}/edu/graphql`,
    fetch: transportFetch(),
    token: async () => token,
    deviceKey: async () => 'dev-saved-test',
  });
  const session = { ...apolloSessionSource(sessionStores()), getToken: async () => token, setToken: async () => {} };
  const router = createAppRouter({
    session,
    history: createMemoryHistory({ initialEntries: ['/bai-da-luu'] }),
    screens: { SavedWorksScreen },
  });
  render(
    <ApolloProvider client={client}>
      <I18nextProvider i18n={i18n}>
        <RouterProvider router={router} />
      </I18nextProvider>
    </ApolloProvider>,
  );
}

describe('saved works', () => {
  it('lists the work of lessons that are over, under the app bar with its entry marked', async () => {
    open('seed.an');
    await waitFor(() => expect(screen.getAllByRole('listitem')).toHaveLength(1), { timeout: 5000 });
    expect(screen.getByRole('link', { name: 'Bài đã lưu' }).getAttribute('aria-current')).toBe('page');
    expect(screen.getByRole('link', { name: 'Lớp của tôi' }).getAttribute('aria-current')).toBeNull();
  });

  it('a failed read offers a retry that reads again', async () => {
    await control(server, 'fault', { kind: 'gql-refusal', operation: 'StudentSavedWorks', code: 'INTERNAL', message: 'hỏng', count: 1 });
    open('seed.an');
    await waitFor(() => expect(screen.getByText('Chưa tải được bài đã lưu')).toBeTruthy(), { timeout: 5000 });
    screen.getByRole('button', { name: 'Thử lại' }).click();
    await waitFor(() => expect(screen.getAllByRole('listitem')).toHaveLength(1), { timeout: 5000 });
  });

  it.each([
    [true, false, 'ready'],
    [true, true, 'ready'],
    [false, true, 'error'],
    [false, false, 'loading'],
  ] as const)('data %s, failed %s: %s', (data, failed, status) => {
    expect(savedWorksStatus(data, failed)).toBe(status);
  });
});
