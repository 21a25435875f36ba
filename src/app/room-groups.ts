// The stay's group router: it reads the student's group, follows the group
// notices and moves the class's media between the main room and the group
// room by asking for a new token (the store's join; the media layer follows).

import { useEffect, useMemo, useRef, useState } from 'react';
import type { ApolloClient } from '@apollo/client';
import { groupTierOf } from '@moravine/classroom-kit/logic/group-tier';
import { realTimers } from '@moravine/classroom-kit/logic/reconnect';
import { GROUP_SPREAD_MS } from '@moravine/classroom-kit/room/groups/constants';
import type { HsGroupActions, StudentRoomGroups } from '@moravine/classroom-kit/room/groups/room-groups';
import { groupRtOf } from '@moravine/classroom-kit/room/groups/rt';
import type { RoomRef as KitRoomRef } from '@moravine/classroom-kit/room/groups/types';
import { GroupRouter } from '@moravine/classroom-kit/room/router/router';
import { sessionCastStore } from '@moravine/classroom-kit/room/router/cast-store';
import { RAISE_GROUP_HAND, REQUEST_PRESENT } from '../api';
import type { RtMessage } from '../lib/rt';
import { groupActionsOf, groupShotUploader, myGroupFetcherOf } from '../lib/groups';
import { apolloEnterDeps, enterOnce } from './enter';
import type { Names } from './entry-steps';
import { useRoomStore, type RoomRef } from './room';

export const kitRoomOf = (r: RoomRef): KitRoomRef => (r.kind === 'GROUP' ? { kind: 'GROUP', groupId: r.groupId } : { kind: 'MAIN', groupId: null });

export interface RoomGroupsArgs {
  client: ApolloClient;
  subjectId: string;
  sessionId: string;
  room: RoomRef;
  names(): Names;
  offline: boolean;
  groupsVersion: number | null | undefined;
  grade: number | null | undefined;
  gradeHint: number | null | undefined;
}

export interface RoomGroups {
  groups: StudentRoomGroups;
  onRt(m: RtMessage): void;
  refresh(): void;
  rejoinNow(): void;
}

export function useRoomGroups(a: RoomGroupsArgs): RoomGroups {
  const names = useRef(a.names);
  names.current = a.names;
  const [router] = useState(
    () =>
      new GroupRouter(
        {
          fetchMyGroup: myGroupFetcherOf(a.client, a.sessionId),
          // A new token: the server decides the room; the media layer follows the store's join.
          join: async () => {
            const step = await enterOnce(apolloEnterDeps(a.client), a.subjectId, { switchDevice: false, lobbyIfNeeded: false }, names.current());
            if (step.step !== 'room') throw new Error(`no room: ${step.step}`);
            useRoomStore.getState().setJoin(a.subjectId, step.join);
            return kitRoomOf(step.join.room);
          },
          castStore: sessionCastStore(a.sessionId),
          spreadMs: GROUP_SPREAD_MS,
          random: Math.random,
          timers: realTimers,
          monotonic: () => performance.now(),
        },
        kitRoomOf(a.room),
      ),
  );
  useEffect(() => {
    router.start();
    return () => router.stop();
  }, [router]);
  const roomKey = a.room.kind === 'GROUP' ? a.room.groupId : '';
  useEffect(() => router.setCurrent(kitRoomOf(a.room)), [router, roomKey]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => router.onSessionVersion(a.groupsVersion), [router, a.groupsVersion]);

  const actions = useMemo<HsGroupActions>(() => {
    const { client, sessionId } = a;
    return {
      ...groupActionsOf(client, sessionId),
      onRaiseHand: (on) => client.mutate({ mutation: RAISE_GROUP_HAND, variables: { sessionId, on } }),
      onRequestPresent: (on) => client.mutate({ mutation: REQUEST_PRESENT, variables: { sessionId, on } }),
      uploadImage: groupShotUploader(client, () => router.getState().my?.boardId ?? null),
      // Looking back at the ended group's board: the room opens it from the latest reading.
      onReview: (open) => {
        if (open) void router.refresh();
      },
    };
  }, [a.client, a.sessionId, router]); // eslint-disable-line react-hooks/exhaustive-deps
  const tier = groupTierOf(a.grade, a.gradeHint);
  const groups = useMemo<StudentRoomGroups>(() => ({ router, tier, actions, offline: a.offline }), [router, tier, actions, a.offline]);
  return useMemo(
    () => ({
      groups,
      onRt: (m: RtMessage) => {
        const g = groupRtOf(m);
        if (g) router.onRt(g);
      },
      refresh: () => void router.refresh(),
      rejoinNow: () => router.rejoinNow(),
    }),
    [groups, router],
  );
}
