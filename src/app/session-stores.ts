// The sign-in and join-link stores as the session read and the session-lost
// flow see them.

import { joinSignedOutOf } from '@moravine/classroom-kit/join/model';
import type { SignedOut } from '../lib/signed-out';
import { useJoinLink, type JoinLinkState } from './join';
import type { SessionStores } from './router/apollo-source';
import type { SessionLostStores } from './session-lost';
import { useClassroom, type ClassroomState } from './store';

interface Stores {
  classroom: { getState(): ClassroomState };
  joinLink: { getState(): JoinLinkState };
}

const appStores: Stores = { classroom: useClassroom, joinLink: useJoinLink };

// Only the two reasons of an ended lesson make an ended mark; anything else
// reaching here is not one and is left to the sign-in reason.
function markEnded(s: Stores, reason: SignedOut, atIso: string): void {
  const ended = joinSignedOutOf(reason);
  if (ended) s.joinLink.getState().end(ended, atIso);
}

export function sessionStores(s: Stores = appStores): SessionStores {
  return {
    signIn: {
      heldReason: () => s.classroom.getState().signedOut,
      setReason: (r) => s.classroom.getState().setSignedOut(r),
      returnTo: () => s.classroom.getState().returnTo,
      setReturnTo: (path) => s.classroom.getState().setReturnTo(path),
    },
    joinLink: {
      hasEndedMark: () => !!s.joinLink.getState().link?.ended,
      markEnded: (reason, at) => markEnded(s, reason, at),
    },
  };
}

export function sessionLostStores(unlockAll: () => Promise<void>, s: Stores = appStores): SessionLostStores {
  return {
    signIn: {
      heldReason: () => s.classroom.getState().signedOut,
      reset: () => s.classroom.getState().reset(),
      setReason: (r) => s.classroom.getState().setSignedOut(r),
    },
    joinLink: {
      enteredByLink: () => !!s.joinLink.getState().link?.entered,
      recordEnded: (reason, at) => markEnded(s, reason, at),
    },
    unlockAll,
  };
}
