import { describe, expect, it } from 'vitest';
import { roomReceives, type RoomGateFacts } from './video-gate';

const base: RoomGateFacts = { screen: 'stage', visible: new Set(['t', 'me', 'a']), level: 1, speakerId: 't', bigId: 'b', onBoardId: 'c', localId: 'me', spotId: null };

describe('which cameras the room receives', () => {
  it.each([
    // The stage: tiles in view, the speaker only under level 1.
    { screen: 'stage', level: 0, id: 'a', want: true },
    { screen: 'stage', level: 0, id: 'z', want: false },
    { screen: 'stage', level: 1, id: 't', want: true },
    { screen: 'stage', level: 1, id: 'a', want: false },
    // The board screens: the big tile's person and the one at the board count as the speaker.
    { screen: 'boards', level: 0, id: 'z', want: true },
    { screen: 'boards', level: 1, id: 'b', want: true },
    { screen: 'boards', level: 1, id: 'c', want: true },
    { screen: 'boards', level: 1, id: 't', want: false },
    { screen: 'boards', level: 2, id: 'b', want: false },
    // The group room: nobody is the speaker.
    { screen: 'group', level: 0, id: 'z', want: true },
    { screen: 'group', level: 1, id: 't', want: false },
    { screen: 'group', level: 2, id: 'me', want: true },
    // The spotlighted person always.
    { screen: 'group', level: 2, id: 's', spot: 's', want: true },
    { screen: 'boards', level: 2, id: 's', spot: 's', want: true },
    { screen: 'stage', level: 2, id: 's', spot: 's', want: true },
  ] as const)('$screen at level $level: $id → $want', ({ screen, level, id, want, ...o }) => {
    expect(roomReceives(id, { ...base, screen, level, spotId: 'spot' in o ? (o.spot ?? null) : null })).toBe(want);
  });
});
