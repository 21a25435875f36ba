import { describe, expect, it } from 'vitest';
import { dockMedia, mediaPressOf, stuckMedia } from './stage';

const S = (on: boolean, busy = false, error = false, retry = false) => ({ on, busy, error, retry });

describe('dockMedia', () => {
  it.each([
    // not in the room yet: the wish
    [true, null, null, S(true)],
    [false, null, 'blocked', S(false)],
    // a problem while not on: off, retry; the error look only when blocked
    [true, false, 'blocked', S(false, false, true, true)],
    [true, false, 'network', S(false, false, false, true)],
    [false, false, 'none', S(false, false, false, true)],
    // a problem while the track runs: the track speaks
    [true, true, 'network', S(true)],
    // wanted, not on yet
    [true, false, null, S(false, true)],
    // the track, whatever the wish
    [false, true, null, S(true)],
    [false, false, null, S(false)],
    [true, true, null, S(true)],
  ] as const)('wanted %s, actual %s, problem %s', (wanted, actual, problem, want) => {
    expect(dockMedia(wanted, actual, problem)).toEqual(want);
  });
});

describe('pressing a media button', () => {
  it.each([
    [S(false, false, false, true), true, { kind: 'retry' }],
    [S(false, false, true, true), false, { kind: 'retry' }],
    [S(false, true), true, { kind: 'set', on: false }],
    [S(true), true, { kind: 'set', on: false }],
    [S(false), false, { kind: 'set', on: true }],
    [stuckMedia(S(false, true)), true, { kind: 'retry' }],
  ] as const)('%j with the wish %s → %j', (state, wanted, press) => {
    expect(mediaPressOf(state, wanted)).toEqual(press);
  });
});
