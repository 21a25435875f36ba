// @vitest-environment jsdom
// The top bar's activity place: the "called" pill of a standing pick naming
// the student gives way to the speaking pill of their open turn.
import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { RoomLanguageScope } from '../../i18n/language';
import { RoomHandsContext, type RoomHands } from '../../screens/student-room/hands/use-room-hands';
import { ActivitiesPills } from './ActivitiesLayer';
import { actPillsOf } from './pick';
import type { ActivityRoom, SessionActivitiesView, StudentRoomActivities } from './types';

afterEach(cleanup);

describe('the activity pill', () => {
  it.each([
    [{ called: false, speaking: false }, null],
    [{ called: true, speaking: false }, 'called'],
    [{ called: true, speaking: true }, 'speaking'],
    [{ called: false, speaking: true }, 'speaking'],
  ] as const)('%j → %s', (s, want) => {
    expect(actPillsOf(s)).toBe(want);
  });

  const data = (accountId: string, dismissed = false) => ({ pick: { id: 'p1', accountId, dismissed } }) as unknown as SessionActivitiesView;
  const room = { viewer: { id: 'u-an' } } as unknown as ActivityRoom;
  it.each([
    ['a pick naming the student', data('u-an'), false, true],
    ['while their turn is open', data('u-an'), true, false],
    ['a pick naming another', data('u-binh'), false, false],
    ['a dismissed pick', data('u-an', true), false, false],
  ])('%s: called pill %s', (_, d, speaking, want) => {
    const hands = { speaking } as RoomHands;
    render(
      <RoomLanguageScope language="VI">
        <RoomHandsContext.Provider value={hands}>
          <ActivitiesPills activities={{ data: d } as StudentRoomActivities} room={room} />
        </RoomHandsContext.Provider>
      </RoomLanguageScope>,
    );
    expect(document.querySelector('[data-part="called-pill"]') !== null).toBe(want);
  });
});
