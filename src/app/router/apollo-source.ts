// The session source of the running app: the cache-first `ClassroomMe` read
// and the shell's token, over the sign-in and join-link stores.

import { useQuery } from '@apollo/client/react';
import { ME } from '../../api';
import { getToken, setToken } from '../../lib/shell';
import type { SignedOut } from '../../lib/signed-out';
import type { SessionQuery, SessionSource } from './session';

export interface SessionStores {
  /** The sign-in store: its reason (setting it also writes the note) and `returnTo`. */
  signIn: {
    heldReason(): SignedOut | null;
    setReason(r: SignedOut): void;
    returnTo(): string | null;
    setReturnTo(path: string | null): void;
  };
  joinLink: SessionSource['joinLink'];
}

function useMeQuery(): SessionQuery {
  const q = useQuery(ME, { fetchPolicy: 'cache-first' });
  return { loading: q.loading, error: q.error, data: q.data, refetch: () => q.refetch() };
}

export function apolloSessionSource(stores: SessionStores): SessionSource {
  return {
    useSessionQuery: useMeQuery,
    joinLink: stores.joinLink,
    getToken,
    setToken,
    storedReason: () => stores.signIn.heldReason(),
    storeReason: (r) => stores.signIn.setReason(r),
    returnAddress: {
      get: () => stores.signIn.returnTo(),
      set: (path) => stores.signIn.setReturnTo(path),
      clear: () => stores.signIn.setReturnTo(null),
    },
  };
}
