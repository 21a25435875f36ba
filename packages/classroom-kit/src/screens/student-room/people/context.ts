// What the room hands its people part: the media room, the people known to
// the school, the room's flags, and where to send the video gate.

import { createContext, useContext } from 'react';
import type { RoomView } from '../../../livekit/useRoom';
import type { FallbackLevel } from '../../../logic/quality';
import type { HostKind } from '../../../logic/mic';
import type { Lookup } from '../../../i18n/language';
import type { StudentRoomProps } from '../../../room/props';
import type { DirectThreads, PlainShare } from './room-parts-of';
import type { GateScreen } from './video-gate';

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
  /** The screen shown, whose rule the video gate follows. */
  screen: GateScreen;
  /** The board screen in view, when the board screens show. */
  boardView: 'board' | 'workspace';
  /** Who is at the class board (the board permission's stage), else null. */
  onBoardId: string | null;
  /** Staff tiles carry a menu in this band. */
  tileMenu: boolean;
  dm: DirectThreads;
  starsOf(id: string): number;
  /** The teacher's plain share holds the big tile. */
  share: PlainShare | null;
  /** A quick check or a quiz is up over the board. */
  overlayUp: boolean;
  /** The work board shows its offline or full banner. */
  workOffline: boolean;
  setGate(gate: VideoGate | null): void;
}

export const RoomPeopleContext = createContext<RoomPeople | null>(null);

export function useRoomPeople(): RoomPeople | null {
  return useContext(RoomPeopleContext);
}
