// Test stand-ins for the native side and for local storage.

import { createIpc, type EventMessage, type Internals, type Ipc } from './ipc';
import type { KeyValueStorage } from './secrets';

type Answer = (args: Record<string, unknown>) => unknown;

export interface FakeNative {
  ipc: Ipc;
  /** What the keychain holds, by secret name. */
  keychain: Map<string, string>;
  /** Commands sent, without the event plumbing. */
  calls: Array<[cmd: string, args: Record<string, unknown>]>;
  callsOf(cmd: string): Array<Record<string, unknown>>;
  /** Replaces the answer to a command; throw inside to reject. */
  answer(cmd: string, fn: Answer): void;
  emit(event: string, payload: unknown): void;
  listening(event: string): number;
}

const utf8Bytes = (s: string) => new TextEncoder().encode(s).length;

// Answers like the shell does, keychain rules included.
export function fakeNative(): FakeNative {
  const keychain = new Map<string, string>();
  const listeners = new Map<number, string>();
  const calls: FakeNative['calls'] = [];
  let nextId = 1;
  let sink: ((msg: EventMessage) => void) | undefined;

  const answers = new Map<string, Answer>([
    ['secret_get', ({ name }) => keychain.get(String(name)) ?? null],
    [
      'secret_set',
      ({ name, value }) => {
        if (typeof value !== 'string' || value === '' || utf8Bytes(value) > 512) {
          throw 'secret value is empty or too long';
        }
        keychain.set(String(name), value);
        return null;
      },
    ],
    ['secret_delete', ({ name }) => (keychain.delete(String(name)), null)],
  ]);

  const internals: Internals = {
    async invoke(cmd, payload) {
      const args = (payload ?? {}) as Record<string, unknown>;
      if (cmd === 'plugin:event|listen') {
        listeners.set(nextId, String(args.event));
        return nextId++;
      }
      if (cmd === 'plugin:event|unlisten') {
        listeners.delete(Number(args.eventId));
        return null;
      }
      calls.push([cmd, args]);
      const answer = answers.get(cmd);
      return answer ? answer(args) : null;
    },
    setEventSink(s) {
      sink = s;
    },
  };

  return {
    ipc: createIpc(internals),
    keychain,
    calls,
    callsOf: (cmd) => calls.filter(([c]) => c === cmd).map(([, args]) => args),
    answer: (cmd, fn) => void answers.set(cmd, fn),
    emit(event, payload) {
      const ids = [...listeners].filter(([, e]) => e === event).map(([id]) => id);
      sink?.({ event, payload, ids });
    },
    listening: (event) => [...listeners.values()].filter((e) => e === event).length,
  };
}

export interface FakeStorage extends KeyValueStorage {
  entries: Map<string, string>;
  /** While set, every use throws, like storage disabled by the browser. */
  fail: boolean;
}

export function fakeStorage(initial: Record<string, string> = {}): FakeStorage {
  const storage: FakeStorage = {
    entries: new Map(Object.entries(initial)),
    fail: false,
    getItem: (key) => (guard(), storage.entries.get(key) ?? null),
    setItem: (key, value) => (guard(), void storage.entries.set(key, value)),
    removeItem: (key) => (guard(), void storage.entries.delete(key)),
  };
  function guard(): void {
    if (storage.fail) throw new DOMException('The operation is insecure.', 'SecurityError');
  }
  return storage;
}
