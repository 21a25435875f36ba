// Where secrets live: the system keychain behind the shell, local storage in
// a browser. Both treat an empty value as "delete".

import type { Ipc } from './ipc';
import { KEYRING_PROMPT_EVENT, KEYRING_REFUSED, type KeyringStatus } from './keyring';

export type SecretName = 'session-token' | 'device-key' | 'link-scope';

export interface SecretStore {
  /**
   * The value, or null when there is none. Keychain failures reject. `ask`:
   * the student's own action, which may raise the keyring's prompt again
   * after they dismissed it.
   */
  get(name: SecretName, opts?: { ask?: boolean }): Promise<string | null>;
  set(name: SecretName, value: string): Promise<void>;
  delete(name: SecretName): Promise<void>;
}

/** The parts of the Web Storage API we use; a test can hand in a Map-backed one. */
export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export const secretStorageKey = (name: SecretName): string => `secret:${name}`;

/**
 * The keychain behind the shell. A failure is only ever passed on: the page
 * never keeps a secret anywhere else because the keychain would not.
 */
export function keychainSecrets(ipc: Ipc, status?: KeyringStatus): SecretStore {
  let watching = false;
  async function call<T>(cmd: string, args: Record<string, unknown>): Promise<T> {
    // Heard before the first call can raise the keyring's prompt.
    if (status && !watching) {
      watching = true;
      ipc.listenSoon<unknown>(KEYRING_PROMPT_EVENT, (payload) => {
        status.promptChanged(typeof payload === 'object' && payload !== null && (payload as { waiting?: unknown }).waiting === true);
      });
    }
    try {
      const answer = await ipc.invoke<T>(cmd, args);
      status?.callEnded(null);
      return answer;
    } catch (error) {
      status?.callEnded({ error });
      throw error;
    }
  }
  const store: SecretStore = {
    async get(name, { ask = false } = {}) {
      // Once the student has dismissed the keyring's prompt, reads on the
      // page's own behalf (every request's headers) fail at once: each would
      // raise the prompt again, and the start would never get past it.
      if (!ask && status?.get().problem === 'refused') throw KEYRING_REFUSED;
      const value = await call<unknown>('secret_get', { name });
      return typeof value === 'string' && value !== '' ? value : null;
    },
    async set(name, value) {
      if (value === '') return store.delete(name);
      await call('secret_set', { name, value });
    },
    async delete(name) {
      await call('secret_delete', { name });
    },
  };
  return store;
}

export function storageSecrets(storage: KeyValueStorage): SecretStore {
  // async, so a storage that throws (private mode, quota) rejects like the keychain.
  const store: SecretStore = {
    async get(name) {
      const value = storage.getItem(secretStorageKey(name));
      return value === null || value === '' ? null : value;
    },
    async set(name, value) {
      if (value === '') return store.delete(name);
      storage.setItem(secretStorageKey(name), value);
    },
    async delete(name) {
      storage.removeItem(secretStorageKey(name));
    },
  };
  return store;
}
