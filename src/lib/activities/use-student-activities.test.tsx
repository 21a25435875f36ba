// @vitest-environment jsdom
// The hook's join cue and reads against a client whose requests are counted.
import { act, renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { ReactNode } from 'react';
import { ApolloClient, ApolloLink, InMemoryCache, Observable } from '@apollo/client';
import { ApolloProvider } from '@apollo/client/react';
import { typePolicies } from '../../app/apollo';
import { useStudentActivities } from './use-student-activities';

function counted() {
  const ops: string[] = [];
  const link = new ApolloLink((op) => {
    ops.push(op.operationName ?? '');
    return new Observable((o) => {
      o.next({
        data: {
          classSession: {
            __typename: 'ClassSession', id: 's1', reactionsOff: false, reactionsVersion: 1,
            activities: {
              __typename: 'SessionActivities', serverNow: '2026-03-02T01:00:00.000Z', timer: null, pick: null, quickCheck: null, studentPlan: [], quizRun: null,
              stars: { __typename: 'SessionStars', visibility: 'ALL', myCount: 0, counts: [], total: 0, recent: [], mine: [] },
            },
          },
        },
      });
      o.complete();
    });
  });
  const client = new ApolloClient({ cache: new InMemoryCache({ typePolicies }), link });
  const wrapper = ({ children }: { children: ReactNode }) => <ApolloProvider client={client}>{children}</ApolloProvider>;
  return { client, ops, wrapper };
}

const settle = () => act(async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
});

describe('useStudentActivities', () => {
  it('reads on entering, cues "joined" once data is here, and after a loss re-reads and cues "reconnected"', async () => {
    const { client, ops, wrapper } = counted();
    const { result, rerender } = renderHook(({ inRoom, lost }) => useStudentActivities(client, 's1', inRoom, lost, false), {
      wrapper,
      initialProps: { inRoom: false, lost: false },
    });
    await settle();
    expect([ops.length, result.current.activities.data, result.current.activities.joinCue]).toEqual([0, undefined, null]);

    rerender({ inRoom: true, lost: false });
    // Apollo hands results over on its own schedule: wait for them, not for a number of ticks.
    await waitFor(() => expect(result.current.activities.joinCue).toMatchObject({ kind: 'joined' }));
    expect(ops).toEqual(['ClassroomSessionActivities']);
    expect(result.current.activities.data?.serverNow).toBe('2026-03-02T01:00:00.000Z');
    const joined = result.current.activities.joinCue!.seq;

    rerender({ inRoom: true, lost: true });
    await settle();
    rerender({ inRoom: true, lost: false });
    await waitFor(() => expect(result.current.activities.joinCue).toMatchObject({ kind: 'reconnected' }));
    expect(ops).toHaveLength(2);
    expect(result.current.activities.joinCue!.seq).toBeGreaterThan(joined);
  });

  it('hands over only own star events the room can announce, each with a new seq', async () => {
    const { client, wrapper } = counted();
    const { result } = renderHook(() => useStudentActivities(client, 's1', true, false, false), { wrapper });
    await waitFor(() => expect(result.current.activities.data).toBeDefined());
    act(() => result.current.pushStar({ starId: 's1', reason: 'DID_WELL', delta: 1 }));
    const first = result.current.activities.starEvent;
    act(() => result.current.pushStar({ starId: null, reason: 'DID_WELL', delta: 1 }));
    expect(result.current.activities.starEvent).toBe(first);
    act(() => result.current.pushStar({ starId: 's1', reason: 'DID_WELL', delta: -1 }));
    expect(result.current.activities.starEvent).toMatchObject({ starId: 's1', delta: -1, seq: first!.seq + 1 });
  });
});
