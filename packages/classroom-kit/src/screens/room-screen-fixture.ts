// Set-up shared by the tests of the room screen over the recording media
// room: the media room factory's stand-in, the per-case rooms and clock, and
// the waits for the screen to settle.
// A test wires the factory with
//   vi.mock('<path>/livekit/room-factory', () => import('<path>/screens/room-screen-fixture').then((m) => m.fakeRoomFactory));
import { act, cleanup } from '@testing-library/react';
import type { RoomOptions } from 'livekit-client';
import { afterEach, beforeEach, vi } from 'vitest';
import { FakeRooms } from '../livekit/room-fake';

let current: FakeRooms | null = null;

/** What the mocked room factory module exports: rooms made by this case's fakes. */
export const fakeRoomFactory = { makeRoom: (options: RoomOptions) => current!.make(options) };

export interface FakeRoomsSetup {
  /** Timers and Date on a fake clock for each case. */
  fakeClock?: boolean;
  /** The teacher is in each room made (the default). */
  teacher?: boolean;
  /** localStorage emptied before each case. */
  clearStorage?: boolean;
}

/** Fresh fake rooms before each case, and the screen unmounted and real timers back after it. */
export function useFakeRooms(o: FakeRoomsSetup = {}): { readonly fakes: FakeRooms } {
  const ref = { fakes: null as unknown as FakeRooms };
  beforeEach(() => {
    if (o.fakeClock) vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
    ref.fakes = current = new FakeRooms();
    if (o.teacher !== false) ref.fakes.prepare = (r) => void r.join('u-gv-lan', 'Cô Lan');
    if (o.clearStorage) localStorage.clear();
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });
  return ref;
}

/** Lets the screen's promise chains run out. */
export const settle = () =>
  act(async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
  });

/** Moves the fake clock on, running what falls due. */
export const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
