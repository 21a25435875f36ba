// The keyring's state for screens, kept current as the shell reports it.

import { useSyncExternalStore } from 'react';
import type { KeyringState, KeyringStatus } from '../lib/keyring';
import { keyring } from '../lib/shell';

export function useKeyringState(status: KeyringStatus = keyring): KeyringState {
  return useSyncExternalStore(status.subscribe, status.get, status.get);
}
