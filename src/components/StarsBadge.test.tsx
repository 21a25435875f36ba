// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import { ApolloClient, ApolloLink, InMemoryCache } from '@apollo/client';
import { ApolloProvider } from '@apollo/client/react';
import { createInstance } from 'i18next';
import { I18nextProvider } from 'react-i18next';
import { MY_CARD_SUMMARY } from '../api';
import { initI18n } from '../i18n';
import { StarsBadge } from './ClassCard';

afterEach(cleanup);

describe('star badge of a finished lesson', () => {
  it.each([
    ['a finished record with stars', 'COMPLETED', true, 3, 'Bạn được 3 sao'],
    ['a record still being built', 'BUILDING', true, 3, null],
    ['a student who did not take part', 'COMPLETED', false, 3, null],
    ['no stars', 'COMPLETED', true, 0, null],
  ] as const)('%s', (_, status, participated, starsTotal, label) => {
    const client = new ApolloClient({ cache: new InMemoryCache(), link: ApolloLink.empty() });
    client.cache.writeQuery({
      query: MY_CARD_SUMMARY,
      variables: { sessionId: 's1' },
      data: { mySessionRecord: { __typename: 'SessionRecord', header: { __typename: 'SessionHeader', sessionId: 's1', status }, starsTotal, participated } } as never,
    });
    render(
      <ApolloProvider client={client}>
        <I18nextProvider i18n={initI18n(createInstance())}>
          <StarsBadge sessionId="s1" />
        </I18nextProvider>
      </ApolloProvider>,
    );
    const badge = screen.queryByRole('img');
    expect(badge?.getAttribute('aria-label') ?? null).toBe(label);
    if (label) expect(badge!.textContent).toBe(String(starsTotal));
  });
});
