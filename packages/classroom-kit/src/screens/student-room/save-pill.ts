// Where the work's save state is told on the board screens: the pill in the
// bar (always on the work, on the teacher's board only when it says more
// than "saved"), the work board's own banner, and the network signal, which
// gives way when the pill already says the work is offline.

import type { WorkBanner, WorkPill } from '../../logic/work-save';

export type BoardsView = 'board' | 'workspace';

export interface SavePlace {
  /** The pill drawn in the bar, or null. */
  pill: WorkPill | null;
  /** The work board shows its own offline or full banner. */
  banner: boolean;
  /** The network signal stays in the bar. */
  signal: boolean;
}

export function savePlaceOf(view: BoardsView | 'stage', save: { pill: WorkPill | null; banner: WorkBanner | null }): SavePlace {
  if (view === 'stage') return { pill: null, banner: false, signal: true };
  const pill = view === 'workspace' || save.pill !== 'saved' ? save.pill : null;
  return { pill, banner: view === 'workspace' && save.banner !== null, signal: pill !== 'offline' };
}
