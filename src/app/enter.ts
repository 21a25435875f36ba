// The entry attempt: joinClassSession, then the lobby request when the class
// needs one, every answer and failure read as a `Step`.

import { useCallback } from 'react';
import { useApolloClient } from '@apollo/client/react';
import type { ApolloClient } from '@apollo/client';
import { JOIN_LOBBY, JOIN_SESSION } from '../api';
import type { DeviceReport } from '@moravine/classroom-kit/logic/device-check';
import { appCapabilities, rejoinTokenFor, rememberRejoinToken } from './focus';
import { entryVarsOf, useCardSession } from './card-session';
import { stepOfFailure, stepOfJoin, stepOfLobby, type JoinAnswer, type LobbyAnswer, type Names, type Step } from './entry-steps';

export interface EnterOptions {
  switchDevice: boolean;
  lobbyIfNeeded: boolean;
  deviceCheck?: DeviceReport;
}

/** What the attempt needs from outside, so that it can be run without a server. */
export interface EnterDeps {
  capabilities(): Promise<readonly string[]>;
  rejoinToken(subjectId: string): string | null;
  rememberRejoinToken(subjectId: string, token: string | null): void;
  sessionId(subjectId: string): string | undefined;
  joinSession(vars: Record<string, unknown>): Promise<JoinAnswer>;
  joinLobby(vars: Record<string, unknown>): Promise<LobbyAnswer>;
}

const APP_CAPABILITIES = ['BREAKOUT', 'GROUP_VISIT', 'GROUP_INVITE'] as const;

export async function enterOnce(deps: EnterDeps, subjectId: string, opts: EnterOptions, names: Names): Promise<Step> {
  try {
    const focusCaps = await deps.capabilities().catch(() => [] as readonly string[]);
    const sessionId = deps.sessionId(subjectId);
    const answer = await deps.joinSession({
      subjectId,
      switchDevice: opts.switchDevice,
      capabilities: [...focusCaps, ...APP_CAPABILITIES],
      rejoinToken: deps.rejoinToken(subjectId),
      ...(opts.deviceCheck ? { deviceCheck: opts.deviceCheck } : {}),
      ...(sessionId ? { sessionId } : {}),
    });
    if (answer?.outcome === 'TOKEN') deps.rememberRejoinToken(subjectId, answer.rejoinToken ?? null);
    const step = stepOfJoin(answer, opts.lobbyIfNeeded, names);
    if (step !== 'lobby') return step;
    const lobby = await deps.joinLobby({
      subjectId,
      ...(opts.deviceCheck ? { deviceCheck: opts.deviceCheck } : {}),
      ...(sessionId ? { sessionId } : {}),
    });
    return stepOfLobby(lobby, names);
  } catch (e) {
    return stepOfFailure(e);
  }
}

export function apolloEnterDeps(client: ApolloClient): EnterDeps {
  return {
    capabilities: () => appCapabilities(),
    rejoinToken: rejoinTokenFor,
    rememberRejoinToken: (s, t) => rememberRejoinToken(s, t),
    sessionId: (subjectId) => entryVarsOf(useCardSession.getState().choice, subjectId).sessionId,
    joinSession: async (variables) => (await client.mutate({ mutation: JOIN_SESSION, variables: variables as never })).data?.joinClassSession,
    joinLobby: async (variables) => (await client.mutate({ mutation: JOIN_LOBBY, variables: variables as never })).data?.joinLobby,
  };
}

export type Enter = (opts: EnterOptions, names: Names) => Promise<Step>;

export function useEnter(subjectId: string): Enter {
  const client = useApolloClient();
  return useCallback((opts, names) => enterOnce(apolloEnterDeps(client), subjectId, opts, names), [client, subjectId]);
}
