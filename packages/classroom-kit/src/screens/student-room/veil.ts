// Where the reconnect veil covers: the whole stage; on the teacher's board
// only over a media tab or a web page (the board itself stays drawable
// offline) and not while a showcase or a group's board is shown; and over
// a quiz overlay while one is up.

import type { RoomScreen } from './view';

export interface VeilInputs {
  /** The room's veil flag: flaky and not failed. */
  veil: boolean;
  screen: RoomScreen;
  view: 'stage' | 'board' | 'workspace';
  /** The teacher's board shows a media tab or a web page. */
  mediaTab: boolean;
  /** A piece of work or a group's board is shown in place of the teacher's. */
  showcased: boolean;
  /** A quiz overlay is up. */
  overlayUp: boolean;
}

export type VeilPlace = 'stage' | 'board' | 'overlay' | null;

export function veilPlaceOf(i: VeilInputs): VeilPlace {
  if (!i.veil) return null;
  if (i.overlayUp) return 'overlay';
  if (i.screen === 'stage') return 'stage';
  if (i.screen === 'boards' && i.view === 'board' && i.mediaTab && !i.showcased) return 'board';
  return null;
}
