import { describe, expect, it } from 'vitest';
import type { SeenSummary } from './transitions';
import { seenTransitionOf } from './transitions';

const base: SeenSummary = { activityId: 'a1', status: 'RUNNING', groupId: 'g1', groupName: 'Nhóm 1', countingBack: false, inside: true };
const none: SeenSummary = { activityId: null, status: null, groupId: null, groupName: null, countingBack: false, inside: false };
const at = (over: Partial<SeenSummary>): SeenSummary => ({ ...base, ...over });

describe('seenTransitionOf', () => {
  it.each([
    ['moved to another group', base, at({ groupId: 'g2', groupName: 'Nhóm 2' }), { movedTo: 'Nhóm 2', closing: null }],
    ['moved in another activity says nothing', base, at({ activityId: 'a2', groupId: 'g2' }), { movedTo: null, workDotAgain: true }],
    ['the countdown back cancelled', at({ countingBack: true }), base, { cancelled: true }],
    ['the groups start', none, base, { workDotAgain: true, closing: null }],
    ['ended from inside', base, at({ status: 'ENDED', inside: false }), { closing: 'Nhóm 1', closeDialogs: true, leftInside: true }],
    ['ended keeps the previous name', base, at({ status: 'ENDED', inside: false, groupName: null }), { closing: 'Nhóm 1' }],
    ['called back from inside', at({ countingBack: true }), at({ countingBack: true, inside: false }), { closing: 'Nhóm 1', closeDialogs: false }],
    ['left by oneself while nobody calls back', base, at({ inside: false }), { closing: null, leftInside: true }],
    ['ended while outside', at({ inside: false }), at({ status: 'ENDED', inside: false }), { closing: null, leftInside: false }],
  ] as const)('%s', (_n, prev, next, want) => {
    expect(seenTransitionOf(prev, next)).toMatchObject(want);
  });
});
