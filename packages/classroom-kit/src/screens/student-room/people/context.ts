// What the room hands its people part: the media room, the people known to
// the school, the room's flags, and where to send the video gate.

import { createContext, useContext } from 'react';
import type { RoomView } from '../../../livekit/useRoom';
import type { FallbackLevel } from '../../../logic/quality';
import type { HostKind } from '../../../logic/mic';
import type { Lookup } from '../../../i18n/language';
import type { StudentRoomProps } from '../../../room/props';

export type VideoGate = (identity: string) => boolean;

export interface RoomPeople {
  p: Pick<StudentRoomProps, 'language' | 'viewer' | 'teacher' | 'assistant' | 'hands' | 'reactions' | 'spotlight' | 'peerCamsAllowed' | 'ageBand'>;
  room: RoomView;
  loading: boolean;
  connecting: boolean;
  flaky: boolean;
  focusLocked: boolean;
  /** The teacher locked the student's mic. */
  micLocked: boolean;
  level: FallbackLevel;
  host: HostKind | null;
  hostText: { lost: string; sub: string | null };
  t: Lookup;
  /** The stage screen shows; else the gate is not the stage's. */
  shown: boolean;
  setGate(gate: VideoGate | null): void;
}

export const RoomPeopleContext = createContext<RoomPeople | null>(null);

export function useRoomPeople(): RoomPeople | null {
  return useContext(RoomPeopleContext);
}
