// The lobby's ports over the stores: what a seat-taking answer and a realtime
// message of the watched session do while the student waits. Messages go
// through the class's own dispatch table, so the lobby and the class end the
// same way (a link lesson ended by the teacher, a device that took over).

import { create } from 'zustand';
import type { ClassSessionFieldsFragment } from '../../api';
import type { RtMessage } from '../../lib/rt';
import { useAfterClass } from '../after-leave-store';
import type { SeatPorts } from '../entry-effects';
import type { Banner } from '../entry-steps';
import { lobbyExits } from '../lobby-exits';
import { useLobbyStore, without } from './store';
import { useRoomStore } from '../room';
import { dispatchRoomMessage, type RoomDispatchTarget } from '../room-dispatch';
import { onSessionEnded, onSwitched, storeNoticePorts } from '../room-notices';

/** When a student who quit during a focus session left, per subject, for the class's "you rejoined" band. */
interface RejoinedState {
  bySubject: Record<string, string>;
  remember(subjectId: string, at: string): void;
  forget(subjectId: string): void;
}

export const useRejoinedAt = create<RejoinedState>()((set) => ({
  bySubject: {},
  remember: (subjectId, at) => set((s) => ({ bySubject: { ...s.bySubject, [subjectId]: at } })),
  forget: (subjectId) =>
    set((s) => {
      if (!(subjectId in s.bySubject)) return s;
      return { bySubject: without(s.bySubject, subjectId) };
    }),
}));

export interface LobbyScreenPorts {
  goHome(banner?: Banner): unknown;
  setPhase(phase: 'waiting' | 'admitted'): void;
  rereadSession(): void;
  retryAfter(ms: number, attempt: number): void;
  seatFailed?(): void;
}

/** Seat-taking ports of one lobby entry: a used or ended ticket is marked left, so no place is given back for it. */
export function lobbySeatPorts(subjectId: string, entryId: string, screen: LobbyScreenPorts): SeatPorts {
  const lobby = useLobbyStore.getState();
  const room = useRoomStore.getState();
  return {
    setJoin: (j) => room.setJoin(subjectId, j),
    clearJoin: () => room.clearJoin(subjectId),
    setTicket: (tk) => lobby.setTicket(subjectId, tk),
    clearTicket: () => {
      lobbyExits.markLeft(entryId);
      lobby.clearTicket(subjectId);
    },
    setBlock: (b) => lobby.setBlock(subjectId, b),
    clearBlock: () => lobby.clearBlock(subjectId),
    setNotice: (n) => {
      lobbyExits.markLeft(entryId);
      lobby.setNotice(subjectId, n);
    },
    rememberRejoinedAt: (at) => useRejoinedAt.getState().remember(subjectId, at),
    openRoom: () => undefined,
    goHome: (b) => void screen.goHome(b),
    setPhase: screen.setPhase,
    rereadSession: screen.rereadSession,
    retryAfter: screen.retryAfter,
    ...(screen.seatFailed ? { seatFailed: screen.seatFailed } : {}),
  };
}

export interface LobbyMessagePorts {
  entryId: string;
  /** The session as the lobby shows it, for the page after the wait. */
  session(): ClassSessionFieldsFragment;
  endsLinkSession(reason: string | undefined): boolean;
  sessionLost(reason: 'SESSION_ENDED'): void;
  admitted(): void;
  rereadSession(): void;
}

const ignore = () => undefined;
const noBoard = { lostAtEnd: () => false, dropQueue: ignore };

/** One realtime message while waiting in the lobby. */
export function onLobbyMessage(m: RtMessage, subjectId: string, p: LobbyMessagePorts): void {
  // Only the lobby re-reads on changes of the queue itself.
  if (m.type === 'lobby.changed') return p.rereadSession();
  const notices = storeNoticePorts(subjectId);
  const endWait = () => {
    lobbyExits.markLeft(p.entryId);
    useAfterClass.getState().note(subjectId, { session: p.session() });
  };
  const read = (r: string) => {
    if (r === 'session') p.rereadSession();
  };
  const target: RoomDispatchTarget = {
    joined: false,
    viewerId: '',
    endsLinkSession: (r) => p.endsLinkSession(r),
    soon: read,
    within: read,
    now: read,
    ended: () => {
      endWait();
      onSessionEnded(notices, noBoard);
    },
    switched: (label) => {
      endWait();
      onSwitched(notices, label);
    },
    removed: () => {
      lobbyExits.markLeft(p.entryId);
      useLobbyStore.getState().clearTicket(subjectId);
      useLobbyStore.getState().setBlock(subjectId, 'REMOVED');
    },
    sessionLost: (r) => {
      lobbyExits.markLeft(p.entryId);
      p.sessionLost(r);
    },
    micMuted: ignore,
    speak: ignore,
    reaction: ignore,
    star: ignore,
    quickCheck: ignore,
    group: ignore,
    share: ignore,
    chat: ignore,
    admitted: (id) => {
      if (id === p.entryId) p.admitted();
    },
  };
  dispatchRoomMessage(m, target);
}
