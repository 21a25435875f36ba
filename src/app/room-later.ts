// Realtime rows whose screens are not in the room yet: activities and stars,
// breakout groups, screen sharing and chat. Each keeps its own name so the
// screen that comes for it replaces exactly one handler.

import type { RtMessage } from '../lib/rt';
import type { StarEvent } from './room-dispatch';

export interface LaterRoomHandlers {
  star(e: StarEvent): void;
  quickCheck(m: RtMessage): void;
  group(m: RtMessage): void;
  refreshGroups(): void;
  share(m: RtMessage): void;
  chat(m: RtMessage, to: 'class' | 'group' | 'both'): void;
}

const ignore = () => {};

export const laterRoomHandlers: LaterRoomHandlers = {
  star: ignore,
  quickCheck: ignore,
  group: ignore,
  refreshGroups: ignore,
  share: ignore,
  chat: ignore,
};
