// Page side of the shell bridge. The shell injects `__WEFT_IPC__` into the top
// frame of our own pages before any script runs; in a plain browser it is
// absent and every call here degrades to "no shell".

export interface EventMessage {
  event: string;
  payload: unknown;
  /** Listener ids the shell holds for this event in this document. */
  ids: number[];
}

export interface Internals {
  invoke(cmd: string, payload: unknown, headers: Record<string, string>): Promise<unknown>;
  setEventSink(sink: (msg: EventMessage) => void): void;
}

export type InvokeArgs = Record<string, unknown> | Uint8Array | ArrayBuffer;

export interface InvokeOptions {
  headers?: Record<string, string>;
}

export type Unlisten = () => void;

export interface Ipc {
  hasShell(): boolean;
  invoke<T = unknown>(cmd: string, args?: InvokeArgs, options?: InvokeOptions): Promise<T>;
  listen<T = unknown>(event: string, cb: (payload: T) => void): Promise<Unlisten>;
  listenSoon<T = unknown>(event: string, cb: (payload: T) => void): Unlisten;
}

export const NO_SHELL = 'không có ứng dụng máy tính';

const noop: Unlisten = () => {};

// Commands reject with plain strings; keep it that way for callers even when
// the engine hands us something else.
function errorText(e: unknown): string {
  if (typeof e === 'string') return e;
  if (typeof e === 'object' && e !== null && typeof (e as { message?: unknown }).message === 'string') {
    return (e as { message: string }).message;
  }
  return String(e);
}

function lowerHeaders(headers: Record<string, string> | undefined): Record<string, string> {
  const out: Record<string, string> = {};
  if (headers) for (const [name, value] of Object.entries(headers)) out[name.toLowerCase()] = value;
  return out;
}

export function createIpc(internals: Internals | undefined): Ipc {
  type Entry = { event: string; cb: (payload: unknown) => void };
  const callbacks = new Map<number, Entry>();
  let sinkInstalled = false;

  function deliver(msg: EventMessage): void {
    if (!Array.isArray(msg.ids)) return;
    for (const id of new Set(msg.ids)) {
      // Looked up per id: a callback may unlisten another one mid-delivery.
      const entry = callbacks.get(id);
      if (!entry || entry.event !== msg.event) continue;
      try {
        entry.cb(msg.payload);
      } catch (e) {
        console.error('[ipc] listener failed', e);
      }
    }
  }

  function invoke<T = unknown>(cmd: string, args?: InvokeArgs, options?: InvokeOptions): Promise<T> {
    if (!internals) return Promise.reject(NO_SHELL);
    let answer: Promise<unknown>;
    try {
      answer = Promise.resolve(internals.invoke(cmd, args, lowerHeaders(options?.headers)));
    } catch (e) {
      return Promise.reject(errorText(e));
    }
    return answer.then(
      (value) => value as T,
      (e: unknown) => Promise.reject(errorText(e)),
    );
  }

  async function listen<T = unknown>(event: string, cb: (payload: T) => void): Promise<Unlisten> {
    if (!internals) return noop;
    if (!sinkInstalled) {
      internals.setEventSink(deliver);
      sinkInstalled = true;
    }
    const id = await invoke<unknown>('plugin:event|listen', { event });
    if (typeof id !== 'number') throw `listen ${event}: bad listener id ${String(id)}`;
    callbacks.set(id, { event, cb: cb as (payload: unknown) => void });
    let done = false;
    return () => {
      if (done) return;
      done = true;
      callbacks.delete(id);
      // The shell drops everything on the next load anyway; nothing to recover.
      invoke('plugin:event|unlisten', { event, eventId: id }).catch(noop);
    };
  }

  function listenSoon<T = unknown>(event: string, cb: (payload: T) => void): Unlisten {
    let cancelled = false;
    let off: Unlisten | undefined;
    listen<T>(event, (payload) => {
      if (!cancelled) cb(payload);
    }).then(
      (unlisten) => {
        if (cancelled) unlisten();
        else off = unlisten;
      },
      (e: unknown) => console.warn(`[ipc] listen ${event} failed:`, e),
    );
    return () => {
      if (cancelled) return;
      cancelled = true;
      off?.();
      off = undefined;
    };
  }

  return { hasShell: () => internals !== undefined, invoke, listen, listenSoon };
}

function internalsIn(scope: unknown): Internals | undefined {
  const found = (scope as { __WEFT_IPC__?: unknown } | undefined)?.__WEFT_IPC__;
  if (typeof found !== 'object' || found === null) return undefined;
  return typeof (found as { invoke?: unknown }).invoke === 'function' ? (found as Internals) : undefined;
}

// Read once: the shell injects before our scripts and the object is frozen,
// so whatever is there now is what this document has.
const ipc = createIpc(internalsIn(globalThis));

export const hasShell: Ipc['hasShell'] = ipc.hasShell;
export const invoke: Ipc['invoke'] = ipc.invoke;
export const listen: Ipc['listen'] = ipc.listen;
export const listenSoon: Ipc['listenSoon'] = ipc.listenSoon;
