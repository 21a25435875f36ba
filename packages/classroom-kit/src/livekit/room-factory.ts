// Makes the real SDK room. The browser build for tests replaces this module
// (vite.media-fake.config.ts); nothing else imports the fakes.
import { Room, type RoomOptions } from 'livekit-client';
import type { SdkRoom } from './room-sdk';

export function makeRoom(options: RoomOptions): SdkRoom {
  return new Room(options);
}
