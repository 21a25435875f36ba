// The student's group commands: each a mutation answering a fresh `myGroup`.

import type { ApolloClient } from '@apollo/client';
import { GroupActionError } from '@moravine/classroom-kit/room/groups/errors';
import type { HsGroupActions } from '@moravine/classroom-kit/room/groups/room-groups';
import type { MyGroupView } from '@moravine/classroom-kit/room/groups/types';
import { CHOOSE_GROUP, DECLINE_GROUP_INVITE, ENTER_GROUP_ROOM, LEAVE_TO_MAIN, MY_GROUP, SUBMIT_GROUP_WORK } from '../../api';
import type { StudentMyGroupFieldsFragment } from '../../generated/gql/graphql';
import { errorReason, failureOf } from '../errors';
import { myGroupViewOf } from './view';

export { GroupActionError };

function actionError(e: unknown): GroupActionError {
  if (e instanceof GroupActionError) return e;
  return new GroupActionError(failureOf(e) === 'network' ? null : errorReason(e));
}

async function answer(run: () => Promise<StudentMyGroupFieldsFragment | null | undefined>): Promise<MyGroupView | null> {
  let r: StudentMyGroupFieldsFragment | null | undefined;
  try {
    r = await run();
  } catch (e) {
    throw actionError(e);
  }
  const view = myGroupViewOf(r);
  if (!view) throw new GroupActionError(null, 'empty answer');
  return view;
}

export type GroupCommands = Required<Pick<HsGroupActions, 'onEnter' | 'onLeaveToMain' | 'onDecline' | 'onChoose' | 'onSubmit'>>;

export function groupActionsOf(client: ApolloClient, sessionId: string, newKey: () => string = () => crypto.randomUUID()): GroupCommands {
  const m = { fetchPolicy: 'no-cache' as const };
  return {
    onEnter: () => answer(async () => (await client.mutate({ mutation: ENTER_GROUP_ROOM, variables: { sessionId }, ...m })).data?.enterGroupRoom),
    onLeaveToMain: () => answer(async () => (await client.mutate({ mutation: LEAVE_TO_MAIN, variables: { sessionId }, ...m })).data?.leaveToMain),
    onDecline: () => answer(async () => (await client.mutate({ mutation: DECLINE_GROUP_INVITE, variables: { sessionId }, ...m })).data?.declineGroupInvite),
    onChoose: (groupId) => answer(async () => (await client.mutate({ mutation: CHOOSE_GROUP, variables: { sessionId, groupId }, ...m })).data?.chooseGroup),
    // A new key per call: the server drops a duplicate of the same hand-in.
    onSubmit: (assetId) =>
      answer(async () => (await client.mutate({ mutation: SUBMIT_GROUP_WORK, variables: { sessionId, assetId, idempotencyKey: newKey() }, ...m })).data?.submitGroupWork),
  };
}

/** The router's read; throws on failure. */
export function myGroupFetcherOf(client: ApolloClient, sessionId: string): () => Promise<MyGroupView | null> {
  return async () => myGroupViewOf((await client.query({ query: MY_GROUP, variables: { sessionId }, fetchPolicy: 'no-cache' })).data?.myGroup);
}
