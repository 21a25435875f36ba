// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { ConnectionState, DisconnectReason, RoomEvent, Track } from 'livekit-client';
import { StrictMode, type ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { audienceOf, setAudience, usePeerCamAudience } from './audience';
import { deferred, FakeRooms, type FakeRoom } from './room-fake';
import { gateHolder } from './gate-holder';
import { useRoom, type MediaPrefs, type OnLeft, type RoomConnection, type VideoGateInput } from './useRoom';

const rooms = vi.hoisted(() => ({ current: null as null | { make: (o: unknown) => unknown } }));
vi.mock('./room-factory', () => ({ makeRoom: (options: unknown) => rooms.current!.make(options) }));

let fakes: FakeRooms;
beforeEach(() => {
  vi.useFakeTimers({ now: 1_000_000 });
  fakes = new FakeRooms();
  rooms.current = fakes as never;
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const conn = (token: string): RoomConnection => ({ url: '/rtc', token });
const OFF: MediaPrefs = { micOn: false, camOn: false };

interface Props {
  connection: RoomConnection | null;
  media?: MediaPrefs;
  receiveVideo?: VideoGateInput;
  lostHint?: number | null;
}

function mount(initial: Props, { strict = false } = {}) {
  const onLeft = vi.fn<OnLeft>();
  const wrapper = strict ? ({ children }: { children: ReactNode }) => <StrictMode>{children}</StrictMode> : undefined;
  let renders = 0;
  const hook = renderHook(
    (p: Props) => {
      renders++;
      return useRoom(p.connection, p.media ?? OFF, onLeft, p.receiveVideo, p.lostHint);
    },
    { initialProps: initial, wrapper },
  );
  return { ...hook, onLeft, renders: () => renders };
}

// Lets promise chains (connect, the leave before it, media answers) run.
const settle = () => act(async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
});

async function connected(props: Props = { connection: conn('t1') }) {
  const m = mount(props);
  await settle();
  return m;
}

describe('useRoom: one room per token', () => {
  it('makes the room with the class options and connects to the mapped URL', async () => {
    const { result } = await connected();
    expect(fakes.made).toHaveLength(1);
    expect(fakes.last.options).toMatchObject({
      adaptiveStream: true,
      dynacast: true,
      disconnectOnPageLeave: false,
      publishDefaults: { simulcast: true, red: true, dtx: true },
    });
    expect(fakes.log.find((c) => c.name === 'connect')?.args).toEqual([`ws://${location.host}/rtc`, 't1']);
    expect(result.current.state).toBe('connected');
    expect(fakes.names(1)).toContain('startAudio');
  });

  it('a new token connects only after the old room finished disconnecting', async () => {
    const m = await connected();
    const gate = deferred();
    fakes.last.disconnectGate = gate;
    m.rerender({ connection: conn('t2') });
    await settle();
    expect(fakes.names()).not.toContain('2:connect');
    expect(m.result.current.state).toBe('connecting');
    gate.resolve();
    await settle();
    const order = fakes.names().filter((n) => /disconnect|connect$/.test(n));
    expect(order).toEqual(['1:connect', '1:disconnect', '1:disconnected', '2:connect']);
    expect(m.result.current.state).toBe('connected');
  });

  it('a StrictMode double mount connects one room', async () => {
    const m = mount({ connection: conn('t1') }, { strict: true });
    await settle();
    expect(fakes.names().filter((n) => n.endsWith(':connect'))).toHaveLength(1);
    const live = fakes.made.filter((r) => r.state === ConnectionState.Connected);
    expect(live).toHaveLength(1);
    expect(m.result.current.lk).toBe(live[0]);
  });

  it('a refused connect is failed, without a room object', async () => {
    fakes.prepare = (r) => {
      r.connectGate = deferred();
      r.connectGate.reject(new Error('refused'));
    };
    const { result } = await connected();
    expect(result.current.state).toBe('failed');
    expect(result.current.lk).toBeNull();
    expect(result.current.local).toBeNull();
  });

  it('no connection is idle, and unmounting leaves on purpose without a report', async () => {
    const idle = mount({ connection: null });
    expect(idle.result.current.state).toBe('idle');
    const m = await connected();
    m.unmount();
    await settle();
    expect(fakes.names(1)).toContain('disconnected');
    expect(m.onLeft).not.toHaveBeenCalled();
  });
});

describe('useRoom: leaving', () => {
  it.each([
    [DisconnectReason.DUPLICATE_IDENTITY, 'duplicate'],
    [DisconnectReason.PARTICIPANT_REMOVED, 'removed'],
    [DisconnectReason.ROOM_DELETED, 'roomDeleted'],
    [DisconnectReason.SERVER_SHUTDOWN, 'other'],
  ])('a drop for %s reports %s', async (reason, want) => {
    const m = await connected();
    act(() => fakes.last.drop(reason));
    expect(m.onLeft).toHaveBeenCalledWith(want, undefined);
    expect(m.result.current.state).toBe('disconnected');
  });

  it('a client-initiated disconnect reports nothing', async () => {
    const m = await connected();
    act(() => fakes.last.drop(DisconnectReason.CLIENT_INITIATED));
    expect(m.onLeft).not.toHaveBeenCalled();
  });

  it('reconnecting 59 s then back: no leave', async () => {
    const m = await connected();
    act(() => fakes.last.setState(ConnectionState.Reconnecting));
    expect(m.result.current.state).toBe('reconnecting');
    act(() => vi.advanceTimersByTime(59_000));
    act(() => fakes.last.reconnected());
    act(() => vi.advanceTimersByTime(120_000));
    expect(m.onLeft).not.toHaveBeenCalled();
    expect(m.result.current.state).toBe('connected');
  });

  it('reconnecting 60 s: left as lost with the mark, and the own disconnect does not report again', async () => {
    const m = await connected();
    const since = Date.now();
    act(() => fakes.last.setState(ConnectionState.SignalReconnecting));
    act(() => vi.advanceTimersByTime(60_000));
    expect(m.onLeft).toHaveBeenCalledTimes(1);
    expect(m.onLeft).toHaveBeenCalledWith('lost', since);
    await settle();
    expect(fakes.names(1)).toContain('disconnected');
    expect(m.onLeft).toHaveBeenCalledTimes(1);
  });

  it('the channel lost 40 s before: the mark moves back 15 s only', async () => {
    const m = await connected({ connection: conn('t1'), lostHint: Date.now() - 40_000 });
    const since = Date.now();
    act(() => fakes.last.setState(ConnectionState.Reconnecting));
    act(() => vi.advanceTimersByTime(44_999));
    expect(m.onLeft).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(m.onLeft).toHaveBeenCalledWith('lost', since - 15_000);
  });

  it('a window already due fires at once when it is armed again', async () => {
    const m = await connected({ connection: conn('t1') });
    const since = Date.now();
    act(() => fakes.last.setState(ConnectionState.Reconnecting));
    // The machine slept: the clock jumped, the timer did not run.
    vi.setSystemTime(since + 70_000);
    m.rerender({ connection: conn('t1'), lostHint: since - 5_000 });
    act(() => vi.advanceTimersByTime(0));
    expect(m.onLeft).toHaveBeenCalledWith('lost', since - 5_000);
  });

  it('a drop while reconnecting carries the lost mark', async () => {
    const m = await connected();
    const since = Date.now();
    act(() => fakes.last.setState(ConnectionState.Reconnecting));
    act(() => vi.advanceTimersByTime(10_000));
    act(() => fakes.last.drop(DisconnectReason.PARTICIPANT_REMOVED));
    expect(m.onLeft).toHaveBeenCalledWith('removed', since);
  });
});

describe('useRoom: microphone and camera', () => {
  it('switches with the device id, asks again per attempt and per grant', async () => {
    const m = await connected({ connection: conn('t1'), media: { micOn: true, camOn: false, micDeviceId: 'usb' } });
    const mic = () => fakes.log.filter((c) => c.name === 'setMicrophoneEnabled').map((c) => c.args);
    expect(mic()).toEqual([[true, { deviceId: 'usb' }]]);
    expect(m.result.current.local?.micOn).toBe(true);
    act(() => m.result.current.retryMedia('mic'));
    await settle();
    expect(mic()).toHaveLength(2);
    act(() => {
      fakes.last.localParticipant.permissions = { canPublish: true, canPublishSources: [2] };
      fakes.last.emit(RoomEvent.ParticipantPermissionsChanged);
    });
    await settle();
    expect(mic()).toHaveLength(3);
    // A reconnection does not ask again.
    act(() => fakes.last.setState(ConnectionState.Reconnecting));
    act(() => fakes.last.reconnected());
    await settle();
    expect(mic()).toHaveLength(3);
  });

  it.each([
    ['waiting for the permission dialog', 'prompt', true, 'blocked'],
    ['with permission granted', 'granted', true, 'network'],
    ['without microphones', 'prompt', false, 'none'],
  ])('a microphone stalled 8 s %s (permission %s, a microphone: %s) reports %s', async (_, permission, hasMic, want) => {
    vi.stubGlobal('navigator', {
      ...navigator,
      permissions: { query: async () => ({ state: permission }) },
      mediaDevices: { enumerateDevices: async () => (hasMic ? [{ kind: 'audioinput', deviceId: 'a' }] : []) },
    });
    fakes.prepare = (r) => (r.localParticipant.answer = () => new Promise(() => {}));
    const m = await connected({ connection: conn('t1'), media: { micOn: true, camOn: false } });
    act(() => vi.advanceTimersByTime(7_999));
    await settle();
    expect(m.result.current.micProblem).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    await settle();
    expect(m.result.current.micProblem).toBe(want);
  });

  it('a late answer after a stall overwrites it; a late answer of an older request does not', async () => {
    vi.stubGlobal('navigator', { ...navigator, permissions: { query: async () => ({ state: 'granted' }) } });
    const answers: Array<() => void> = [];
    fakes.prepare = (r) =>
      (r.localParticipant.answer = (kind, on) =>
        new Promise((ok) =>
          answers.push(() => {
            r.localParticipant.switchTrack(kind, on);
            ok(undefined);
          }),
        ));
    const m = await connected({ connection: conn('t1'), media: { micOn: false, camOn: true } });
    answers.shift()!(); // the microphone's off
    act(() => vi.advanceTimersByTime(8_000));
    await settle();
    expect(m.result.current.camProblem).toBe('network');
    expect(m.result.current.netFail?.kind).toBe('cam');
    act(() => answers.shift()!());
    await settle();
    expect(m.result.current.camProblem).toBeNull();
    expect(m.result.current.netFail).toBeNull();

    // Off, answered at once; then the old on's answer would say on.
    m.rerender({ connection: conn('t1'), media: { micOn: true, camOn: false } });
    await settle();
    const camOff = answers.pop()!;
    const micOn = answers.pop()!;
    act(() => {
      camOff();
      micOn();
    });
    await settle();
    expect(m.result.current.camProblem).toBeNull();
    expect(m.result.current.micProblem).toBeNull();
  });

  it('a microphone shown blocked after a stall clears when the answer comes late', async () => {
    vi.stubGlobal('navigator', { ...navigator, permissions: { query: async () => ({ state: 'prompt' }) } });
    let answer: () => void = () => {};
    fakes.prepare = (r) =>
      (r.localParticipant.answer = (kind, on) =>
        kind === 'cam' ? Promise.resolve() : new Promise((ok) => {
          answer = () => {
            r.localParticipant.switchTrack(kind, on);
            ok(undefined);
          };
        }));
    const m = await connected({ connection: conn('t1'), media: { micOn: true, camOn: false } });
    act(() => vi.advanceTimersByTime(8_000));
    await settle();
    expect(m.result.current.micProblem).toBe('blocked');
    act(() => answer());
    await settle();
    expect(m.result.current.micProblem).toBeNull();
    expect(m.result.current.local?.micOn).toBe(true);
  });

  it('a camera turned on without any camera is none at once, without asking the SDK', async () => {
    vi.stubGlobal('navigator', { ...navigator, mediaDevices: { enumerateDevices: async () => [{ kind: 'audioinput', deviceId: 'a' }] } });
    const m = await connected({ connection: conn('t1'), media: { micOn: false, camOn: true } });
    expect(m.result.current.camProblem).toBe('none');
    expect(fakes.names(1)).not.toContain('setCameraEnabled');
  });

  it('a media-server error is a network failure', async () => {
    fakes.prepare = (r) =>
      (r.localParticipant.answer = (kind, on) => (kind === 'mic' && on ? Promise.reject(Object.assign(new Error('publish'), { code: 12 })) : Promise.resolve()));
    const m = await connected({ connection: conn('t1'), media: { micOn: true, camOn: false } });
    expect(m.result.current.micProblem).toBe('network');
    expect(m.result.current.netFail).toMatchObject({ kind: 'mic' });
  });
});

describe('useRoom: remote participants', () => {
  it('draws joins, mutes and speakers, and the roster check catches a missed join', async () => {
    const m = await connected();
    const r = fakes.last;
    act(() => {
      r.remotePublish('t1', Track.Source.Camera);
      r.remotePublish('t1', Track.Source.Microphone);
    });
    expect(m.result.current.remotes.map((p) => [p.identity, p.camOn, p.micOn, !!p.videoTrack])).toEqual([['t1', true, true, true]]);
    expect(m.result.current.remoteAudioOf.map((o) => o.identity)).toEqual(['t1']);
    act(() => r.speakers(['t1']));
    expect(m.result.current.remotes[0]?.speaking).toBe(true);
    // A participant the SDK never announced.
    r.remoteParticipants.set('kid', new (r.localParticipant.constructor as never as typeof import('./room-fake').FakeRemoteParticipant)(r, 'kid'));
    act(() => vi.advanceTimersByTime(1_500));
    expect(m.result.current.remotes.map((p) => p.identity)).toEqual(['t1', 'kid']);
  });

  it('gates remote video per identity and hands it back to adaptive stream', async () => {
    let wanted = false;
    const m = await connected({ connection: conn('t1'), receiveVideo: () => wanted });
    act(() => void fakes.last.remotePublish('kid', Track.Source.Camera));
    const gate = () => fakes.log.filter((c) => c.name === 'setEnabled' || c.name === 'emitTrackUpdate').map((c) => [c.name, c.args[1]]);
    expect(gate()).toEqual([['setEnabled', false]]);
    m.rerender({ connection: conn('t1'), receiveVideo: () => wanted });
    expect(gate()).toHaveLength(1);
    wanted = true;
    m.rerender({ connection: conn('t1'), receiveVideo: () => wanted });
    expect(gate()).toEqual([
      ['setEnabled', false],
      ['emitTrackUpdate', undefined],
    ]);
  });

  it('a gate that tells of its changes is applied when it changes, without a render of the room', async () => {
    const holder = gateHolder();
    const m = await connected({ connection: conn('t1'), receiveVideo: holder.receive });
    act(() => void fakes.last.remotePublish('kid', Track.Source.Camera));
    const gate = () => fakes.log.filter((c) => c.name === 'setEnabled' || c.name === 'emitTrackUpdate').map((c) => [c.name, c.args[1]]);
    // No gate yet: everyone is received.
    expect(gate()).toEqual([]);
    const renders = m.renders();
    holder.set((id) => id !== 'kid');
    expect(gate()).toEqual([['setEnabled', false]]);
    holder.set(() => true);
    expect(gate()).toEqual([
      ['setEnabled', false],
      ['emitTrackUpdate', undefined],
    ]);
    expect(m.renders()).toBe(renders);
    // Unmounted, the room no longer listens.
    m.unmount();
    holder.set(() => false);
    expect(gate()).toHaveLength(2);
  });

  it('audio blocked until started by a click', async () => {
    fakes.prepare = (r) => {
      r.canPlaybackAudio = false;
      r.startAudio = async () => {
        r.record('startAudio');
      };
    };
    const m = await connected();
    expect(m.result.current.audioBlocked).toBe(true);
    const r: FakeRoom = fakes.last;
    r.startAudio = async () => {
      r.canPlaybackAudio = true;
    };
    act(() => m.result.current.startAudio());
    await settle();
    expect(m.result.current.audioBlocked).toBe(false);
  });
});

describe('privacy: the plan is in place before a track goes out', () => {
  it.each([
    ['the camera with peer cameras off', { peerCams: false }, 'cam'],
    ['a screen the teacher does not show yet', { screen: { trackId: '', open: false } }, 'screen'],
  ] as const)('%s', async (_, change, what) => {
    const m = await connected();
    const r = fakes.last;
    act(() => void r.join('kid'));
    setAudience(r, { staff: new Set(['teacher']), ...change });
    if (what === 'cam') m.rerender({ connection: conn('t1'), media: { micOn: false, camOn: true } });
    else await act(async () => void (await r.localParticipant.publishTrack({ kind: 'video' } as MediaStreamTrack)));
    await settle();
    const names = fakes.names(1);
    const publish = names.indexOf(what === 'cam' ? 'setCameraEnabled' : 'publishTrack');
    const plans = fakes.log.filter((c) => c.name === 'setTrackSubscriptionPermissions');
    const before = names.lastIndexOf('setTrackSubscriptionPermissions', publish);
    expect(before).toBeGreaterThan(-1);
    const kidList = (c: (typeof plans)[number]) => (c.args[1] as Array<{ participantIdentity: string; allowedTrackSids: string[] }>).find((p) => p.participantIdentity === 'kid');
    // Before and after the publish the classmate is listed without the new track.
    const guarded = r.localParticipant.getTrackPublication(what === 'cam' ? Track.Source.Camera : Track.Source.ScreenShare)!.trackSid;
    const last = plans[plans.length - 1]!;
    expect(last.args[0]).toBe(false);
    expect(kidList(last)?.allowedTrackSids).not.toContain(guarded);
    expect(fakes.log.indexOf(last)).toBeGreaterThan(fakes.log.findIndex((c) => c.name === (what === 'cam' ? 'setCameraEnabled' : 'publishTrack')));
  });

  it('a classmate who joins later is listed at once, and leaving the screen lets cameras through again', async () => {
    const m = await connected({ connection: conn('t1'), media: { micOn: false, camOn: true } });
    const r = fakes.last;
    const screen = renderHook(() => usePeerCamAudience(r, ['teacher'], false));
    act(() => void r.join('late-kid'));
    const last = () => fakes.log.filter((c) => c.name === 'setTrackSubscriptionPermissions').at(-1)!;
    expect(r.localParticipant.getTrackPublication(Track.Source.Camera)).toBeDefined();
    expect(last().args).toEqual([false, [{ participantIdentity: 'late-kid', allowAll: false, allowedTrackSids: [] }]]);
    expect(audienceOf(r).staff).toEqual(new Set(['teacher']));
    screen.unmount();
    expect(audienceOf(r).peerCams).toBe(true);
    expect(last().args).toEqual([true, []]);
    m.unmount();
  });
});
