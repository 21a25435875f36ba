// The app's one record of lobby entries left, and the sending of leaveLobby.

import type { ApolloClient } from '@apollo/client';
import { LEAVE_LOBBY } from '../api';
import { LobbyExits } from './lobby-exit';

let client: ApolloClient | null = null;

export const lobbyExits = new LobbyExits(async (entryId) => {
  if (!client) throw new Error('no GraphQL client yet');
  await client.mutate({ mutation: LEAVE_LOBBY, variables: { entryId } });
});

export function setLobbyExitClient(c: ApolloClient): void {
  client = c;
}
