import { ConnectionState, DisconnectReason } from 'livekit-client';
import { describe, expect, it } from 'vitest';
import { leaveReasonOf, lostInMs, lostMark, roomStateOf, switchProblem, type SwitchFacts, type SwitchOutcome } from './room-rules';

describe('leave and state mapping', () => {
  it.each([
    [DisconnectReason.CLIENT_INITIATED, 'client'],
    [DisconnectReason.DUPLICATE_IDENTITY, 'duplicate'],
    [DisconnectReason.PARTICIPANT_REMOVED, 'removed'],
    [DisconnectReason.ROOM_DELETED, 'roomDeleted'],
    [DisconnectReason.SERVER_SHUTDOWN, 'other'],
    [DisconnectReason.SIGNAL_CLOSE, 'other'],
    [undefined, 'other'],
  ])('reason %s → %s', (reason, want) => expect(leaveReasonOf(reason)).toBe(want));

  it.each([
    [ConnectionState.Connecting, 'connecting'],
    [ConnectionState.Connected, 'connected'],
    [ConnectionState.Reconnecting, 'reconnecting'],
    [ConnectionState.SignalReconnecting, 'reconnecting'],
    [ConnectionState.Disconnected, 'disconnected'],
  ])('state %s → %s', (s, want) => expect(roomStateOf(s)).toBe(want));
});

describe('the lost mark', () => {
  it.each([
    ['no hint', 100_000, null, 100_000],
    ['channel lost 40 s earlier: back 15 s only', 100_000, 60_000, 85_000],
    ['channel lost 5 s earlier', 100_000, 95_000, 95_000],
    ['channel lost after the room', 100_000, 120_000, 100_000],
  ])('%s', (_, since, hint, want) => expect(lostMark(since, hint)).toBe(want));

  it.each([
    ['59 s in', 0, null, 59_000, 1_000],
    ['60 s in', 0, null, 60_000, 0],
    ['already past when armed', 0, null, 75_000, 0],
    ['a hint brings it 15 s closer', 100_000, 10_000, 100_000, 45_000],
  ])('left as lost %s', (_, since, hint, now, want) => expect(lostInMs(since, hint, now)).toBe(want));
});

describe('media switch outcomes', () => {
  const on: SwitchFacts = { on: true, hasDevice: true, permission: 'granted', hasLocalTrack: false };
  const sdkError = Object.assign(new Error('publish failed'), { code: 13 });
  it.each<[string, SwitchOutcome, Partial<SwitchFacts>, string | null]>([
    ['really on', { kind: 'done', enabled: true }, {}, null],
    ['really off', { kind: 'done', enabled: false }, { on: false }, null],
    ['answered but not on', { kind: 'done', enabled: false }, {}, 'network'],
    ['stalled turning off', { kind: 'stalled' }, { on: false }, 'network'],
    ['stalled at the permission dialog', { kind: 'stalled' }, { permission: 'prompt' }, 'blocked'],
    ['stalled, permission denied', { kind: 'stalled' }, { permission: 'denied' }, 'blocked'],
    ['stalled with permission', { kind: 'stalled' }, { permission: 'granted' }, 'network'],
    ['stalled without microphones', { kind: 'stalled' }, { hasDevice: false, permission: 'prompt' }, 'none'],
    ['stalled, permission unknown, a track exists', { kind: 'stalled' }, { permission: null, hasLocalTrack: true }, 'network'],
    ['stalled, permission unknown, no track', { kind: 'stalled' }, { permission: null }, 'blocked'],
    ['a media-server error', { kind: 'error', error: sdkError }, {}, 'network'],
    ['a media-server error without a device', { kind: 'error', error: sdkError }, { hasDevice: false }, 'none'],
    ['refused', { kind: 'error', error: new DOMException('no', 'NotAllowedError') }, {}, 'blocked'],
    ['in use', { kind: 'error', error: new DOMException('busy', 'NotReadableError') }, {}, 'busy'],
  ])('%s → %s', (_, outcome, facts, want) => {
    expect(switchProblem(outcome, { ...on, ...facts })).toBe(want);
  });
});
