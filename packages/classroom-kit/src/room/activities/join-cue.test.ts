import { describe, expect, it } from 'vitest';
import { acceptCue, joinCueText } from './join-cue';

describe('the join band', () => {
  it.each([
    ['joined', { playing: true, posS: 83 }, null, 'mediaLateIn', '1:23'],
    ['reconnected', { playing: true, posS: 3_700 }, 30, 'mediaReconnectedAt', '1:01:40'],
    ['joined', { playing: false, posS: 83 }, 95, 'actKidLateTimer', '1:35'],
    ['joined', null, 0, 'actKidJoined', undefined],
    ['joined', undefined, null, 'actKidJoined', undefined],
    ['reconnected', null, 95, 'actKidReconnected', undefined],
  ] as const)('%s with media %j and timer %s', (kind, media, left, key, t) => {
    expect(joinCueText(kind, media, left)).toEqual(t === undefined ? { key } : { key, t });
  });

  it('drops a reconnected cue within 5 s of the previous one', () => {
    expect(acceptCue(null, { kind: 'reconnected', seq: 1 }, 0)).toBe(true);
    expect(acceptCue(0, { kind: 'reconnected', seq: 2 }, 4_999)).toBe(false);
    expect(acceptCue(0, { kind: 'reconnected', seq: 2 }, 5_000)).toBe(true);
    expect(acceptCue(0, { kind: 'joined', seq: 2 }, 100)).toBe(true);
  });
});
