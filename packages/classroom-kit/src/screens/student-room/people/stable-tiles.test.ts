import { describe, expect, it } from 'vitest';
import type { ParticipantView } from '../../../livekit/room-view';
import { reuseTiles } from './stable-tiles';
import type { Spec } from './tiles';

const view = (identity: string, o: Partial<ParticipantView> = {}): ParticipantView => ({ identity, name: identity, isLocal: false, micOn: true, camOn: true, videoTrack: null, quality: 3, speaking: false, ...o });
const tile = (key: string, p?: ParticipantView, o: Partial<Spec> = {}): Spec => ({ key, p, name: key, prefix: '', teacher: false, mine: false, gender: null, call: '', ...o });

describe('tiles kept across media events', () => {
  const first = reuseTiles(new Map(), [tile('a', view('a')), tile('b', view('b')), tile('c')]);

  it.each([
    { what: 'a view rebuilt alike', next: tile('a', view('a')), kept: true },
    { what: 'someone starts speaking', next: tile('a', view('a', { speaking: true })), kept: false },
    { what: 'the camera goes off', next: tile('a', view('a', { camOn: false })), kept: false },
    { what: 'the person leaves the media room', next: tile('a'), kept: false },
    { what: 'a new prefix', next: tile('a', view('a'), { prefix: 'Trợ giảng ·' }), kept: false },
  ])('$what: kept $kept', ({ next, kept }) => {
    const { tiles } = reuseTiles(first.byKey, [next, tile('b', view('b')), tile('c')]);
    expect(tiles[0] === first.tiles[0]).toBe(kept);
    // The others are the same objects as before.
    expect(tiles[1]).toBe(first.tiles[1]);
    expect(tiles[2]).toBe(first.tiles[2]);
  });
});
