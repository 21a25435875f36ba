import { describe, expect, it } from 'vitest';
import { RX_FLOAT_MAX, REACTIONS, addFlight, flightPath, reactionsFor, type Flight } from './reactions';

describe('reactions', () => {
  it('are the six of the contract, in order', () => {
    expect(REACTIONS.map((r) => `${r.code}:${r.picture}:${r.textKey}`)).toEqual([
      'THUMBS_UP:thumbs-up:rxLike',
      'CLAP:clapping-hands:rxClap',
      'HEART:red-heart:rxLove',
      'SMILE:grinning-face-with-smiling-eyes:rxHappy',
      'WOW:face-with-open-mouth:rxWow',
      'THINKING:thinking-face:rxThink',
    ]);
  });
  it.each([
    ['LITTLE', 4],
    ['KID', 5],
    ['TEEN', 6],
    ['SENIOR', 6],
  ] as const)('the %s band offers the first %i', (band, n) => expect(reactionsFor(band)).toEqual(REACTIONS.slice(0, n)));

  it.each([
    [0, { x: 350, rise: 480, sway: 6 }],
    [0.5, { x: 500, rise: 500, sway: 10 }],
  ])('a flight for r = %s in a 1000 px window', (r, path) => expect(flightPath(r, 1000, 1000)).toEqual(path));

  it('keeps at most the limit in the air, the oldest dropped first', () => {
    let list: Flight[] = [];
    for (let i = 0; i < RX_FLOAT_MAX + 3; i++) list = addFlight(list, { key: `k${i}`, from: 'a', reaction: 'CLAP', startedAt: i, x: 0, rise: 0, sway: 0 });
    expect(list).toHaveLength(RX_FLOAT_MAX);
    expect(list[0]!.key).toBe('k3');
  });
});
