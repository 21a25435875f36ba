// Which cameras the room receives, rewritten after every render: on the
// stage the tiles in view under the weak-network fallback; on the board
// screens the big tile's person and the classmate at the board count as the
// speaker; in the group room nobody does. The spotlighted person always
// receives video.

import type { FallbackLevel } from '../../../logic/quality';
import { receivesVideo } from '../../../logic/quality';
import { stageReceives } from './tiles';

export type GateScreen = 'stage' | 'boards' | 'group';

export interface RoomGateFacts {
  screen: GateScreen;
  /** Identities with a tile in view on the stage. */
  visible: ReadonlySet<string>;
  level: FallbackLevel;
  speakerId: string | null;
  /** The big tile's person. */
  bigId: string | null;
  /** The student at the board. */
  onBoardId: string | null;
  localId: string;
  spotId: string | null;
}

export function roomReceives(id: string, f: RoomGateFacts): boolean {
  if (id === f.spotId) return true;
  const local = id === f.localId;
  switch (f.screen) {
    case 'stage':
      return stageReceives(id, f);
    case 'boards':
      return receivesVideo(f.level, id === f.bigId || id === f.onBoardId, local);
    case 'group':
      return receivesVideo(f.level, false, local);
  }
}
