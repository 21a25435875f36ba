import { describe, expect, it } from 'vitest';
import type { ParticipantView } from '../../../livekit/room-view';
import { reuseSpecs } from './stable-specs';
import type { Spec } from './tiles';

const view = (identity: string, o: Partial<ParticipantView> = {}): ParticipantView => ({ identity, name: identity, isLocal: false, micOn: true, camOn: true, videoTrack: null, quality: 3, speaking: false, ...o });
const spec = (key: string, p?: ParticipantView, o: Partial<Spec> = {}): Spec => ({ key, p, name: key, prefix: '', teacher: false, mine: false, gender: null, call: '', ...o });

describe('specs kept across media events', () => {
  const first = reuseSpecs(new Map(), [spec('a', view('a')), spec('b', view('b')), spec('c')]);

  it.each([
    { what: 'a view rebuilt alike', next: spec('a', view('a')), kept: true },
    { what: 'someone starts speaking', next: spec('a', view('a', { speaking: true })), kept: false },
    { what: 'the camera goes off', next: spec('a', view('a', { camOn: false })), kept: false },
    { what: 'the person leaves the media room', next: spec('a'), kept: false },
    { what: 'a new prefix', next: spec('a', view('a'), { prefix: 'Trợ giảng ·' }), kept: false },
  ])('$what: kept $kept', ({ next, kept }) => {
    const { specs } = reuseSpecs(first.byKey, [next, spec('b', view('b')), spec('c')]);
    expect(specs[0] === first.specs[0]).toBe(kept);
    // The others are the same objects as before.
    expect(specs[1]).toBe(first.specs[1]);
    expect(specs[2]).toBe(first.specs[2]);
  });
});
