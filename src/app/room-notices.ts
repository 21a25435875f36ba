// The notices that end a stay in class (the session ended, another device
// took over, the media connection was lost for good). Each notes what the
// page after the class needs, then shows the notice; the page releases the
// focus lock first and only then ends the stay (join and ticket cleared).

import type { AfterClass } from './after-leave-store';
import { useAfterClass } from './after-leave-store';
import { useLobbyStore } from './lobby/store';
import { otherTabJoined } from '../lib/other-tab';

export type ClassNotice = 'ended' | 'switched' | 'lost';

export interface NoticePorts {
  setNotice(kind: ClassNotice): void;
  note(info: Partial<AfterClass>): void;
  /** Another tab of this browser claimed the subject lately (it took the class over). */
  otherTab?(): boolean;
}

export function storeNoticePorts(subjectId: string): NoticePorts {
  return {
    setNotice: (kind) => useLobbyStore.getState().setNotice(subjectId, { kind, home: true }),
    note: (info) => useAfterClass.getState().note(subjectId, info),
    otherTab: () => otherTabJoined(subjectId),
  };
}

/** What the ended page counts once: unsent strokes of the shared board, and its queue to drop. */
export interface EndOfBoard {
  lostAtEnd(): boolean;
  dropQueue(): void;
}

/** `session.ended` (not a link lesson's), a session read that says ENDED, or the room deleted. */
export function onSessionEnded(p: NoticePorts, end: EndOfBoard): void {
  p.note({ lostAtEnd: end.lostAtEnd, dropQueue: end.dropQueue });
  p.setNotice('ended');
}

/** `device.superseded` or the media server's duplicate leave; an absent label keeps the one known. */
export function onSwitched(p: NoticePorts, deviceLabel?: string | null): void {
  if (deviceLabel) p.note({ deviceLabel });
  // The page then says the class opened in the other tab, not on another device.
  p.note({ otherTab: p.otherTab?.() ?? false });
  p.setNotice('switched');
}
