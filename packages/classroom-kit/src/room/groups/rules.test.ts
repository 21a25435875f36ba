import { describe, expect, it } from 'vitest';
import { groupTierOf } from '../../logic/group-tier';
import { hsGroupStateOf, inviteKeyOf } from '../hs-state';
import { inGroup, myOf } from '../router/fake-group';
import { groupRtOf } from './rt';
import { groupRemainS, groupSinceOf, inviteRemainS } from './timing';
import { targetRoomOf } from './types';

const T0 = '2026-03-10T03:00:00.000Z';
const at = (s: number) => new Date(Date.parse(T0) + s * 1000).toISOString();

describe('groupTierOf', () => {
  it.each([
    [1, null, 'EARLY'], [2, null, 'EARLY'], [3, null, 'MIDDLE'], [5, null, 'MIDDLE'], [6, null, 'UPPER'], [12, null, 'UPPER'],
    [null, 2, 'EARLY'], [null, 4, 'MIDDLE'], [null, null, 'UPPER'], [0, 1, 'UPPER'], [-1, null, 'UPPER'], [undefined, undefined, 'UPPER'],
  ] as const)('grade %s, hint %s → %s', (g, h, tier) => {
    expect(groupTierOf(g, h)).toBe(tier);
  });
});

describe('group timing', () => {
  it.each([
    ['floors the seconds left', at(90.9), T0, 0, 90],
    ['takes off the time since the read', at(90), T0, 30_500, 59],
    ['never below 0', at(10), T0, 60_000, 0],
    ['ignores a negative elapsed time', at(10), T0, -5_000, 10],
    ['without an end', null, T0, 0, null],
    ['with an unparsable time', 'soon', T0, 0, null],
  ] as const)('groupRemainS %s', (_n, end, now, el, s) => {
    expect(groupRemainS(end, now, el)).toBe(s);
  });

  it.each([
    ['fresh', T0, T0, 0, 10],
    ['ceils part of a second', at(-0.2), T0, 0, 10],
    ['sent 4 s before the read, 1.5 s since', at(-4), T0, 1_500, 5],
    ['runs out', at(-12), T0, 0, 0],
    ['a server time before the invitation counts as 0', at(3), T0, 0, 10],
    ['without an invitation time: 10 s from the read', null, T0, 2_000, 8],
  ] as const)('inviteRemainS %s', (_n, inv, now, el, s) => {
    expect(inviteRemainS(inv, now, el)).toBe(s);
  });

  it.each([
    ['end minus the planned minutes', { endsAt: at(600), durationMinutes: 15, serverNow: T0 }, Date.parse(at(-300))],
    ['not after the read', { endsAt: at(600), durationMinutes: 5, serverNow: T0 }, Date.parse(T0)],
    ['without a plan: the read', { endsAt: null, durationMinutes: null, serverNow: T0 }, Date.parse(T0)],
  ])('groupSinceOf %s', (_n, my, ms) => {
    expect(groupSinceOf(my)).toBe(ms);
  });
});

describe('targetRoomOf', () => {
  it.each([
    ['no read', null, { kind: 'MAIN', groupId: null }],
    ['a group room', inGroup(1, 'g1'), { kind: 'GROUP', groupId: 'g1' }],
    ['a group kind without an id', myOf({ roomKind: 'GROUP', roomGroupId: null }), { kind: 'MAIN', groupId: null }],
    ['main', myOf({ roomKind: 'MAIN', roomGroupId: 'g1' }), { kind: 'MAIN', groupId: null }],
  ])('%s', (_n, my, room) => {
    expect(targetRoomOf(my)).toEqual(room);
  });
});

describe('hsGroupStateOf', () => {
  const invited = inGroup(3, 'g1', { entered: false, inviteKind: 'NEW', invitedAt: T0, roomKind: 'MAIN', roomGroupId: null });
  const key = inviteKeyOf(invited);
  it('keys an invitation by activity, time and kind', () => {
    expect(key).toBe(`a1:${T0}:NEW`);
  });
  it.each([
    ['UPPER invited', invited, 'UPPER', null, null, { invite: { key, kind: 'NEW', auto: false, canLater: true }, rejoin: false, has: true, entered: false }],
    ['EARLY joins by itself', invited, 'EARLY', null, null, { invite: { key, kind: 'NEW', auto: true, canLater: false }, showReturn: false, canReturn: false }],
    ['MIDDLE has no later', invited, 'MIDDLE', null, null, { invite: { key, kind: 'NEW', auto: false, canLater: false }, canReturn: true }],
    ['put off → rejoin band', invited, 'MIDDLE', key, null, { invite: null, rejoin: true }],
    ['stale for UPPER → rejoin band', invited, 'UPPER', null, key, { invite: null, rejoin: true }],
    ['stale for MIDDLE still enters', invited, 'MIDDLE', null, key, { invite: { key, kind: 'NEW', auto: false, canLater: false } }],
    ['inside when entered is absent', inGroup(3, 'g1'), 'UPPER', null, null, { entered: true, rejoin: false, invite: null }],
    ['left without an invitation', inGroup(3, 'g1', { entered: false }), 'UPPER', null, null, { rejoin: true }],
    ['choosing', myOf({ chooseGroups: [{ id: 'g1', idx: 1, name: 'Nhóm 1', members: [], full: false }] }), 'UPPER', null, null, { choose: true, arranging: false }],
    ['arranging', myOf(), 'UPPER', null, null, { choose: false, arranging: true, has: false }],
    ['ended with a group', inGroup(3, 'g1', { status: 'ENDED' }), 'UPPER', null, null, { ended: true, running: false, has: false, rejoin: false }],
    ['no return allowed', inGroup(3, 'g1', { allowReturn: false }), 'UPPER', null, null, { showReturn: true, canReturn: false }],
    ['no activity', null, 'UPPER', null, null, { running: false, arranging: false, choose: false, ended: false }],
  ] as const)('%s', (_n, my, tier, later, stale, want) => {
    expect(hsGroupStateOf(my, tier, later, stale)).toMatchObject(want);
  });
});

describe('groupRtOf', () => {
  const s = { session_id: 's1' };
  it.each([
    ['groups.changed', { ...s, type: 'groups.changed', activity_id: 'a', status: 'RUNNING', groups_version: 3 }, { groupsVersion: 3, changedBy: null }],
    ['no session', { type: 'groups.changed', activity_id: 'a', status: 'RUNNING', groups_version: 3 }, null],
    ['unknown status', { ...s, type: 'groups.changed', activity_id: 'a', status: 'PAUSED', groups_version: 3 }, null],
    ['unknown type', { ...s, type: 'group.party' }, null],
    ['mic without a version', { ...s, type: 'group.mic.changed', group_id: 'g', locked: true }, null],
    ['empty note', { ...s, type: 'group.broadcast.posted', message_id: 'm', body: '' }, null],
    ['note without a time', { ...s, type: 'group.broadcast.posted', message_id: 'm', body: 'Hi' }, { at: null }],
    ['invite of an unknown kind', { ...s, type: 'group.invite', group_id: 'g', invite_kind: 'LATE' }, null],
    ['class chat', { ...s, type: 'chat.posted', kind: 'CLASS', group_id: 'g' }, null],
    ['group chat', { ...s, type: 'chat.posted', kind: 'GROUP', group_id: 'g', seq: 9 }, { seq: 9 }],
    ['visitors keep the known modes', { ...s, type: 'group.visit.changed', group_id: 'g', visitors: [{ account_id: 't', mode: 'silent' }, { mode: 'open' }, 7] }, { visitors: [{ accountId: 't', mode: 'SILENT' }] }],
    ['visitors missing', { ...s, type: 'group.visit.changed', group_id: 'g' }, null],
  ])('%s', (_n, json, want) => {
    const m = groupRtOf(json);
    if (want === null) expect(m).toBeNull();
    else expect(m).toMatchObject(want);
  });
});
