// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { ApolloClient, InMemoryCache, ApolloLink } from '@apollo/client';
import { ApolloProvider } from '@apollo/client/react';
import { createMemoryHistory, createRootRoute, createRoute, createRouter, RouterProvider } from '@tanstack/react-router';
import { createInstance } from 'i18next';
import { I18nextProvider } from 'react-i18next';
import { ME } from '../api';
import { useCardSession } from '../app/card-session';
import { useJoinLink } from '../app/join';
import { initI18n } from '../i18n';
import { LinkHomeScreen, linkLessonOf } from './LinkHomeScreen';

const scope = { subjectId: 'sub-1', sessionId: 'ses-1', lesson: 'Toán · 3A' };
const entered = { sessionId: 'ses-1', subjectId: 'sub-1', target: { title: '', subjectName: 'Tiếng Việt', className: '3B' } };

describe('the lesson of a link session', () => {
  it.each([
    ['the stored scope of this session', scope, entered, 'Toán · 3A'],
    ['the lesson entered in this window when the scope is of another session', { ...scope, sessionId: 'ses-0' }, entered, 'Tiếng Việt · 3B'],
    ['nothing known', null, null, null],
    ['an entered lesson of another session', null, { ...entered, sessionId: 'ses-9' }, null],
  ])('%s', (_, s, e, lesson) => {
    expect(linkLessonOf('ses-1', s, e)?.lesson ?? null).toBe(lesson);
  });
});

afterEach(() => {
  cleanup();
  useJoinLink.getState().clear();
  useCardSession.getState().clear();
});

function mount() {
  const client = new ApolloClient({ cache: new InMemoryCache(), link: ApolloLink.empty() });
  client.cache.writeQuery({
    query: ME,
    data: {
      me: {
        __typename: 'Viewer',
        id: 'v1',
        fullName: 'Khách',
        givenName: 'Khách',
        kind: 'STUDENT',
        roles: [],
        school: { __typename: 'School', code: 'hoasen', name: 'Hoa Sen' },
        scopeSessionId: 'ses-1',
      },
      signedOutReason: null,
    } as never,
  });
  const root = createRootRoute();
  const router = createRouter({
    history: createMemoryHistory({ initialEntries: ['/'] }),
    routeTree: root.addChildren([
      createRoute({ getParentRoute: () => root, path: '/', component: () => <LinkHomeScreen readScope={async () => scope} /> }),
      createRoute({ getParentRoute: () => root, path: '/lop/$subjectId/kiem-tra', component: () => <p>check</p> }),
    ]),
  });
  render(
    <ApolloProvider client={client}>
      <I18nextProvider i18n={initI18n(createInstance())}>
        <RouterProvider router={router} />
      </I18nextProvider>
    </ApolloProvider>,
  );
  return router;
}

it('entering stores the card session, arms the lobby and opens the check', async () => {
  const router = mount();
  await waitFor(() => expect(screen.getByText('Liên kết của bạn chỉ dùng cho buổi Toán · 3A.')).toBeTruthy());
  screen.getByRole('button', { name: 'Vào lớp' }).click();
  await waitFor(() => expect(router.state.location.pathname).toBe('/lop/sub-1/kiem-tra'));
  expect(useCardSession.getState().choice).toEqual({ subjectId: 'sub-1', sessionId: 'ses-1' });
  expect(useJoinLink.getState().link?.autoLobby).toBe('sub-1');
});
