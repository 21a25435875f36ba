import { describe, expect, it } from 'vitest';
import { followNoticeOf } from './use-group-share-follow';

const target = (shareId: string) => ({ shareId, sharerId: 'u-gv-lan', withMic: true });

describe('what the group room tells about a followed share', () => {
  it.each([
    ['following starts', null, target('sh1'), [], true, 'start'],
    ['the same share again later is not told twice', null, target('sh1'), ['sh1'], true, null],
    ['the microphone rule changes on the same share', 'sh1', target('sh1'), ['sh1'], true, null],
    ['a new share replaces the old one', 'sh1', target('sh2'), ['sh1'], true, 'start'],
    ['the share ends while in the group room', 'sh1', null, ['sh1'], true, 'stopped'],
    ['leaving the group room ends it silently', 'sh1', null, ['sh1'], false, null],
    ['nothing followed, nothing told', null, null, [], true, null],
  ] as const)('%s', (_n, prev, next, told, inRoom, want) => expect(followNoticeOf(prev, next, new Set(told), inRoom)).toBe(want));
});
