import { describe, expect, it } from 'vitest';
import { followRetryMs, followSubscribes, groupFollowTarget, type FollowInput, type MainShareTarget } from './follow-target';

const base: FollowInput = { inGroupRoom: true, slot: { shareId: 'sh1', sharerId: 'u-gv-lan', role: 'MAIN_TEACHER' }, viewerId: 'u-an', broadcasting: false, visitors: [] };

describe('following a teacher shared screen from the group room', () => {
  it.each([
    ['a teacher shares', {}, { shareId: 'sh1', sharerId: 'u-gv-lan', withMic: true }],
    ['the assistant shares', { slot: { shareId: 'sh2', sharerId: 'u-tg-minh', role: 'ASSISTANT' } }, { shareId: 'sh2', sharerId: 'u-tg-minh', withMic: true }],
    ['not in the group room', { inGroupRoom: false }, null],
    ['nobody shares', { slot: null }, null],
    ['a student shares', { slot: { shareId: 'sh3', sharerId: 'u-binh', role: 'STUDENT' } }, null],
    ['while speaking to all groups the voice already arrives', { broadcasting: true }, { shareId: 'sh1', sharerId: 'u-gv-lan', withMic: false }],
    ['a visiting teacher in the group is heard there', { visitors: [{ id: 'u-gv-lan', fullName: 'Lan', mode: 'OPEN' }] }, { shareId: 'sh1', sharerId: 'u-gv-lan', withMic: false }],
    ['a teacher only watching the group is not', { visitors: [{ id: 'u-gv-lan', fullName: 'Lan', mode: 'SILENT' }] }, { shareId: 'sh1', sharerId: 'u-gv-lan', withMic: true }],
  ] as const)('%s', (_n, over, want) => expect(groupFollowTarget({ ...base, ...over } as FollowInput)).toEqual(want));

  it('retries after 2, 4, then 8 s', () => expect([1, 2, 3, 4, 9].map(followRetryMs)).toEqual([2000, 4000, 8000, 8000, 8000]));

  const withMic: MainShareTarget = { shareId: 'sh1', sharerId: 'u-gv-lan', withMic: true };
  const noMic: MainShareTarget = { ...withMic, withMic: false };
  it.each([
    ['the screen', 'u-gv-lan', 'screen_share', noMic, true],
    ['the screen sound', 'staff:u-gv-lan', 'screen_share_audio', noMic, true],
    ['the microphone when asked', 'u-gv-lan', 'microphone', withMic, true],
    ['the microphone when it would echo', 'u-gv-lan', 'microphone', noMic, false],
    ['the sharer camera', 'u-gv-lan', 'camera', withMic, false],
    ['another student microphone', 'u-binh', 'microphone', withMic, false],
    ['another teacher screen', 'staff:u-tg-minh', 'screen_share', withMic, false],
  ] as const)('subscribes to %s: %s', (_n, id, source, target, want) => expect(followSubscribes(id, source, target)).toBe(want));
});
