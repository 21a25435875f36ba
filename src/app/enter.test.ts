import { describe, expect, it, vi } from 'vitest';
import { CombinedGraphQLErrors } from '@apollo/client/errors';
import { enterOnce, type EnterDeps } from './enter';
import { effectOf, type Step } from './entry-steps';
import { NetworkFailure } from '../lib/errors';
import type { LobbyEntryFieldsFragment } from '../api';

const NAMES = { subjectName: 'Toán', className: '3A' };
const session = { id: 'ses-1', subjectId: 'sub-1' } as never;
const token = { livekitUrl: 'ws://m', token: 'rt-1', participantId: 'u', room: 'ses-1', startMuted: true };
const entry = { id: 'lob-1', deviceLabel: 'Máy', reason: 'FIRST', status: 'WAITING', requestedAt: 'x', leftAt: null } as never as LobbyEntryFieldsFragment;
const join = (outcome: string, more: Record<string, unknown> = {}) => ({
  outcome, token: null, session: null, role: null, otherDeviceLabel: null, canSwitch: null, opensAt: null, rejoinToken: null, roomKind: null, groupId: null, ...more,
});
const refused = (reason: string, message = 'Máy chủ nói') => new CombinedGraphQLErrors({ errors: [{ message, extensions: { code: 'FORBIDDEN', reason } }] });

function deps(answer: unknown, lobby: unknown = { state: 'OPEN', entry, session }): EnterDeps & { joinSession: ReturnType<typeof vi.fn>; joinLobby: ReturnType<typeof vi.fn>; remember: string[] } {
  const remember: string[] = [];
  return {
    remember,
    capabilities: () => Promise.resolve(['FOCUS_LOCK']),
    rejoinToken: () => 'rj-old',
    rememberRejoinToken: (_s, t) => void (t && remember.push(t)),
    sessionId: () => 'ch-1',
    joinSession: vi.fn(() => (answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer))) as never,
    joinLobby: vi.fn(() => (lobby instanceof Error ? Promise.reject(lobby) : Promise.resolve(lobby))) as never,
  };
}

describe('the join answer', () => {
  it.each<[string, unknown, boolean, Partial<Step>]>([
    ['no data', null, true, { step: 'error', failure: 'server' }],
    ['TOKEN without token', join('TOKEN', { session }), true, { step: 'error', failure: 'server' }],
    ['TOKEN without session', join('TOKEN', { token }), true, { step: 'error', failure: 'server' }],
    ['other device, may switch', join('OTHER_DEVICE_IN_ROOM', { canSwitch: true, otherDeviceLabel: 'iPad' }), true, { step: 'ask', deviceLabel: 'iPad' }],
    ['other device, no label', join('OTHER_DEVICE_IN_ROOM', { canSwitch: true }), true, { step: 'ask', deviceLabel: '' }],
    ['locked', join('ROOM_LOCKED'), true, { step: 'blocked', block: 'ROOM_LOCKED' }],
    ['removed', join('REMOVED'), true, { step: 'blocked', block: 'REMOVED' }],
    ['ended', join('ENDED'), true, { step: 'flash', banner: { kind: 'info', title: 'Buổi Toán · 3A hôm nay đã kết thúc' } }],
    ['needs lobby, not asked for', join('NEEDS_LOBBY'), false, { step: 'lobbyNeeded' }],
    ['other device without switch, not asked for', join('OTHER_DEVICE_IN_ROOM', { canSwitch: false }), false, { step: 'lobbyNeeded' }],
    ['unknown outcome', join('SOMETHING_NEW'), true, { step: 'error', failure: 'server' }],
  ])('%s', async (_name, answer, lobbyIfNeeded, expected) => {
    const d = deps(answer);
    const s = await enterOnce(d, 'sub-1', { switchDevice: false, lobbyIfNeeded }, NAMES);
    expect(s).toMatchObject(expected);
    expect(d.joinLobby).not.toHaveBeenCalled();
  });

  it('enters with the connection, a group room when named, and remembers the rejoin token', async () => {
    const d = deps(join('TOKEN', { token, session, rejoinToken: 'rj-new', roomKind: 'GROUP', groupId: 'g-1' }));
    const s = await enterOnce(d, 'sub-1', { switchDevice: true, lobbyIfNeeded: true, deviceCheck: { mic: 'PASSED', camera: 'FAILED' } }, NAMES);
    expect(s).toMatchObject({ step: 'room', join: { connection: { url: 'ws://m', token: 'rt-1' }, session, room: { kind: 'GROUP', groupId: 'g-1' } } });
    expect(d.remember).toEqual(['rj-new']);
    expect(d.joinSession).toHaveBeenCalledWith({
      subjectId: 'sub-1', switchDevice: true, capabilities: ['FOCUS_LOCK', 'BREAKOUT', 'GROUP_VISIT', 'GROUP_INVITE'], rejoinToken: 'rj-old',
      deviceCheck: { mic: 'PASSED', camera: 'FAILED' }, sessionId: 'ch-1',
    });
  });

  it('names the opening time of a class not yet open', async () => {
    const s = await enterOnce(deps(join('NOT_OPEN', { opensAt: '2026-03-02T01:50:00Z' })), 'sub-1', { switchDevice: false, lobbyIfNeeded: true }, NAMES);
    expect(s).toEqual({ step: 'flash', banner: { kind: 'info', title: 'Toán · 3A chưa tới giờ học — mở lúc 08:50' } });
  });
});

describe('the lobby request', () => {
  it.each<[string, unknown, Partial<Step>]>([
    ['open', { state: 'OPEN', entry, session }, { step: 'lobby', ticket: { entry, session } }],
    ['no data', null, { step: 'error', failure: 'server' }],
    ['locked', { state: 'ROOM_LOCKED', entry: null, session }, { step: 'blocked', block: 'ROOM_LOCKED' }],
    ['removed', { state: 'REMOVED', entry: null, session: null }, { step: 'blocked', block: 'REMOVED' }],
    ['not yet, with an empty time', { state: 'NOT_YET', entry: null, session: null }, { step: 'flash', banner: { kind: 'info', title: 'Toán · 3A chưa tới giờ học — mở lúc ' } }],
    ['ended', { state: 'ENDED', entry: null, session: null }, { step: 'flash', banner: { kind: 'info', title: 'Buổi Toán · 3A hôm nay đã kết thúc' } }],
    ['no lesson', { state: 'NO_LESSON_TODAY', entry: null, session: null }, { step: 'flash', banner: { kind: 'info', title: 'Hôm nay môn Toán · 3A không có buổi học' } }],
    ['open without an entry', { state: 'OPEN', entry: null, session }, { step: 'flash', banner: { kind: 'info', title: 'Hôm nay môn Toán · 3A không có buổi học' } }],
  ])('%s', async (_name, lobby, expected) => {
    const d = deps(join('NEEDS_LOBBY'), lobby);
    expect(await enterOnce(d, 'sub-1', { switchDevice: false, lobbyIfNeeded: true }, NAMES)).toMatchObject(expected);
    expect(d.joinLobby).toHaveBeenCalledWith({ subjectId: 'sub-1', sessionId: 'ch-1' });
  });

  it('is asked for another device in the room that cannot be switched', async () => {
    const d = deps(join('OTHER_DEVICE_IN_ROOM', { canSwitch: false }), { state: 'OPEN', entry: { ...entry, reason: 'OTHER_DEVICE' }, session });
    expect(await enterOnce(d, 'sub-1', { switchDevice: false, lobbyIfNeeded: true }, NAMES)).toMatchObject({ step: 'lobby' });
  });
});

describe('thrown failures', () => {
  it.each<[string, unknown, Partial<Step>]>([
    ['not in the class', refused('ROOM_FORBIDDEN'), { step: 'flash', banner: { kind: 'info', title: 'Bạn không thuộc lớp này nên chưa vào được. Nếu có nhầm lẫn, hãy hỏi giáo viên.' } }],
    ['full, with the server message', refused('SESSION_FULL', 'Đủ 30 bạn rồi'), { step: 'flash', banner: { kind: 'info', title: 'Đủ 30 bạn rồi' } }],
    ['full, without one', refused('SESSION_FULL', ''), { step: 'flash', banner: { kind: 'info', title: 'Lớp đã đủ chỗ — hỏi lại giáo viên' } }],
    ['link expired', refused('LINK_EXPIRED'), { step: 'flash', banner: { kind: 'info', title: 'Buổi học đã kết thúc' } }],
    ['link revoked', refused('LINK_REVOKED'), { step: 'flash', banner: { kind: 'info', title: 'Buổi học đã bị huỷ' } }],
    ['link invalid', refused('LINK_INVALID'), { step: 'flash', banner: { kind: 'info', title: 'Liên kết không đúng hoặc đã hết hạn' } }],
    ['other session of the link', refused('SCOPE_SESSION_MISMATCH', ''), { step: 'flash', banner: { kind: 'info', title: 'Liên kết không đúng hoặc đã hết hạn' } }],
    ['devices required', refused('DEVICE_REQUIRED'), { step: 'deviceRequired' }],
    ['network', new NetworkFailure(new TypeError('fetch')), { step: 'error', failure: 'network' }],
    ['anything else', new Error('boom'), { step: 'error', failure: 'server' }],
  ])('%s', async (_name, error, expected) => {
    expect(await enterOnce(deps(error), 'sub-1', { switchDevice: false, lobbyIfNeeded: true }, NAMES)).toMatchObject(expected);
  });

  it('reads a refusal of the lobby request the same way', async () => {
    expect(await enterOnce(deps(join('NEEDS_LOBBY'), refused('DEVICE_REQUIRED')), 'sub-1', { switchDevice: false, lobbyIfNeeded: true }, NAMES)).toEqual({ step: 'deviceRequired' });
  });

  it('joins without focus capabilities when the shell cannot say', async () => {
    const d = { ...deps(join('ENDED')), capabilities: () => Promise.reject(new Error('no shell')) };
    await enterOnce(d, 'sub-1', { switchDevice: false, lobbyIfNeeded: true }, NAMES);
    expect(d.joinSession.mock.calls[0]![0]).toMatchObject({ capabilities: ['BREAKOUT', 'GROUP_VISIT', 'GROUP_INVITE'] });
  });
});

describe('what a step leads to, by place', () => {
  const blockedLocked: Step = { step: 'blocked', block: 'ROOM_LOCKED' };
  const blockedRemoved: Step = { step: 'blocked', block: 'REMOVED' };
  it.each([
    [blockedLocked, 'check', 'locked'],
    [blockedLocked, 'blocked', 'stillLocked'],
    [blockedRemoved, 'check', 'removed'],
    [blockedRemoved, 'blocked', 'removedExpired'],
    [{ step: 'ask', deviceLabel: '' }, 'lobby', 'stayWaiting'],
    [{ step: 'flash', banner: { kind: 'info', title: '' } }, 'lobby', 'noticeEnded'],
    [{ step: 'error', failure: 'network' }, 'lobby', 'retrySeat'],
    [{ step: 'deviceRequired' }, 'check', 'deviceRequirement'],
  ] as [Step, 'check' | 'lobby' | 'blocked', string][])('%j at %s', (step, place, effect) => expect(effectOf(step, place)).toBe(effect));
});
