// Where secrets live: the system keychain behind the shell, local storage in
// a browser. Both treat an empty value as "delete".

import type { Ipc } from './ipc';

export type SecretName = 'session-token' | 'device-key' | 'link-scope';

export interface SecretStore {
  /** The value, or null when there is none. Keychain failures reject. */
  get(name: SecretName): Promise<string | null>;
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

export function keychainSecrets(ipc: Ipc): SecretStore {
  const store: SecretStore = {
    async get(name) {
      const value = await ipc.invoke<unknown>('secret_get', { name });
      return typeof value === 'string' && value !== '' ? value : null;
    },
    async set(name, value) {
      if (value === '') return store.delete(name);
      await ipc.invoke('secret_set', { name, value });
    },
    async delete(name) {
      await ipc.invoke('secret_delete', { name });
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
