// The notices that end a stay in class (the session ended, another device
// took over, the media connection was lost for good). Each is one named
// handler, so that the notice pages and the rejoin flow can take them over;
// for now each stores its notice the way the lobby does.

import { useLobbyStore, type NoticeKind } from './lobby-store';
import { useRoomStore } from './room';

export interface NoticePorts {
  setNotice(kind: NoticeKind): void;
  clearJoin(): void;
}

export function storeNoticePorts(subjectId: string): NoticePorts {
  return {
    setNotice: (kind) => useLobbyStore.getState().setNotice(subjectId, { kind, home: true }),
    clearJoin: () => useRoomStore.getState().clearJoin(subjectId),
  };
}

/** `session.ended` (not a link lesson's). */
export function onSessionEnded(p: NoticePorts): void {
  p.setNotice('ended');
  p.clearJoin();
}

/** `device.superseded`: the label is kept for the notice page by the controller. */
export function onSwitched(p: NoticePorts): void {
  p.setNotice('switched');
  p.clearJoin();
}

/** The media room left for good (`lost`, `duplicate`, `roomDeleted`). */
export function onMediaLost(p: NoticePorts, kind: NoticeKind = 'lost'): void {
  p.setNotice(kind);
  p.clearJoin();
}
