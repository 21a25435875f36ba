// @vitest-environment jsdom
// The room's media part over the recording room behind the SDK seam: who
// may receive the student's camera from its first publish, the class's
// sound with its "Phát lại", and the wake lock.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { Track } from 'livekit-client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { StudentFocus } from '../../logic/focus';
import { FakeRooms, type FakeCall, type FakeRoom } from '../../livekit/room-fake';
import { RoomMedia as ClassMedia, type RoomMediaProps as ClassMediaProps } from './room-media';

const rooms = vi.hoisted(() => ({ current: null as null | { make: (o: unknown) => unknown } }));
vi.mock('../../livekit/room-factory', () => ({ makeRoom: (options: unknown) => rooms.current!.make(options) }));

let fakes: FakeRooms;
let wake: { request: ReturnType<typeof vi.fn>; released: ReturnType<typeof vi.fn> };
beforeEach(() => {
  fakes = new FakeRooms();
  rooms.current = fakes as never;
  // Already in the room when the student connects: the teacher and a classmate.
  fakes.prepare = (r) => {
    r.join('t1', 'Cô Lan');
    r.join('kid', 'Bình');
  };
  const released = vi.fn(async () => {});
  wake = { released, request: vi.fn(async () => ({ release: released })) };
  Object.defineProperty(navigator, 'wakeLock', { value: { request: wake.request }, configurable: true });
});
afterEach(() => {
  cleanup();
  Reflect.deleteProperty(navigator, 'wakeLock');
});

const props = (p: Partial<ClassMediaProps> = {}): ClassMediaProps => ({
  connection: { url: '/rtc', token: 't1' },
  media: { micOn: false, camOn: true },
  onLeft: () => {},
  lostHint: null,
  language: 'VI',
  teacher: { id: 't1', fullName: 'Lan', gender: 'FEMALE' },
  peerCamsAllowed: false,
  focus: 'off',
  ...p,
});

// Lets the connect, the media answers and the effects after them run.
const settle = () =>
  act(async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
  });

type Perm = { participantIdentity: string; allowAll: boolean; allowedTrackSids: string[] };
const plansOf = (room: FakeRoom) => fakes.log.filter((c) => c.room === room.id && c.name === 'setTrackSubscriptionPermissions');

/** Whether `who` may receive track `sid` under `plan`; no plan at all is the SDK's default, everyone. */
function mayReceive(plan: FakeCall | undefined, who: string, sid: string): boolean {
  if (!plan || plan.args[0] === true) return true;
  const p = (plan.args[1] as Perm[]).find((x) => x.participantIdentity === who);
  return !!p && (p.allowAll || p.allowedTrackSids.includes(sid));
}

/** Every plan the camera has met, from the one in force when it was published to the last. */
function plansSinceCamera(room: FakeRoom): { cam: string; plans: Array<FakeCall | undefined> } {
  const publishedAt = fakes.log.findIndex((c) => c.room === room.id && c.name === 'setCameraEnabled' && c.args[0] === true);
  expect(publishedAt).toBeGreaterThan(-1);
  const cam = room.localParticipant.getTrackPublication(Track.Source.Camera)!.trackSid;
  const plans = plansOf(room);
  const before = plans.filter((c) => fakes.log.indexOf(c) < publishedAt).at(-1);
  return { cam, plans: [before, ...plans.filter((c) => fakes.log.indexOf(c) > publishedAt)] };
}

describe('the class media: who receives the camera', () => {
  it.each<[string, boolean | undefined, StudentFocus, boolean]>([
    ['the school forbids classmates', false, 'off', false],
    ['a focus lock holds', true, 'on', false],
    ['a focus lock is being put on', true, 'locking', false],
    ['the school allows and no lock holds', true, 'off', true],
    ['the lock came off without network', undefined, 'unlockedOffline', true],
  ])('%s (school %s, focus %s): classmates may receive the camera from its first publish: %s', async (_, peerCamsAllowed, focus, classmates) => {
    render(<ClassMedia props={props({ peerCamsAllowed, focus })} />);
    await settle();
    const room = fakes.last;
    const { cam, plans } = plansSinceCamera(room);
    expect(plans.map((p) => mayReceive(p, 'kid', cam))).toEqual(plans.map(() => classmates));
    expect(plans.every((p) => mayReceive(p, 't1', cam))).toBe(true);
  });

  it('a focus lock in class closes the camera to classmates, and its end opens it again', async () => {
    const view = render(<ClassMedia props={props({ peerCamsAllowed: true })} />);
    await settle();
    const room = fakes.last;
    const cam = room.localParticipant.getTrackPublication(Track.Source.Camera)!.trackSid;
    view.rerender(<ClassMedia props={props({ peerCamsAllowed: true, focus: 'on' })} />);
    expect(mayReceive(plansOf(room).at(-1), 'kid', cam)).toBe(false);
    expect(mayReceive(plansOf(room).at(-1), 't1', cam)).toBe(true);
    view.rerender(<ClassMedia props={props({ peerCamsAllowed: true, focus: 'off' })} />);
    expect(mayReceive(plansOf(room).at(-1), 'kid', cam)).toBe(true);
  });

  it('leaving or rejoining never opens the old room to classmates before it is gone', async () => {
    const view = render(<ClassMedia props={props()} />);
    await settle();
    const first = fakes.last;
    view.rerender(<ClassMedia props={props({ connection: { url: '/rtc', token: 't2' } })} />);
    await settle();
    const second = fakes.last;
    expect(second).not.toBe(first);
    const { cam, plans } = plansSinceCamera(second);
    expect(plans.map((p) => mayReceive(p, 'kid', cam))).toEqual(plans.map(() => false));
    view.unmount();
    await settle();
    for (const room of [first, second]) expect(plansOf(room).filter((c) => c.args[0] === true)).toEqual([]);
  });
});

describe('the class media: sound and the wake lock', () => {
  it("plays the teacher's microphone; blocked autoplay offers “Phát lại”, whose click starts it", async () => {
    fakes.prepare = (r) => {
      r.join('t1', 'Cô Lan');
      r.canPlaybackAudio = false;
    };
    render(<ClassMedia props={props({ media: { micOn: false, camOn: false } })} />);
    await settle();
    const room = fakes.last;
    let mic!: ReturnType<FakeRoom['remotePublish']>;
    act(() => void (mic = room.remotePublish('t1', Track.Source.Microphone)));
    const audio = document.querySelector<HTMLAudioElement>(`audio[data-room-audio="${mic.track!.sid}"]`);
    expect(audio).not.toBeNull();
    expect(mic.track!.attached.has(audio!)).toBe(true);
    const again = screen.getByRole('button', { name: 'Phát lại' });
    const started = fakes.log.filter((c) => c.name === 'startAudio').length;
    room.startAudio = async () => {
      room.record('startAudio');
      room.canPlaybackAudio = true;
    };
    fireEvent.click(again);
    await settle();
    expect(fakes.log.filter((c) => c.name === 'startAudio').length).toBe(started + 1);
    expect(screen.queryByRole('button', { name: 'Phát lại' })).toBeNull();
  });

  it('keeps the screen awake once connected, and lets go when the class is left', async () => {
    const view = render(<ClassMedia props={props()} />);
    await settle();
    expect(wake.request).toHaveBeenCalledWith('screen');
    expect(wake.released).not.toHaveBeenCalled();
    view.unmount();
    expect(wake.released).toHaveBeenCalled();
  });
});
