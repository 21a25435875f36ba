import { afterEach, describe, expect, it, vi } from 'vitest';
import { NO_SHELL, createIpc, type EventMessage, type Internals } from './ipc';

const flush = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

type Respond = (cmd: string, payload: unknown) => unknown;

// Stands in for the shell: keeps its own listener table like the native side,
// answers other commands through `respond`.
function fakeShell(respond: Respond = () => null) {
  const registered = new Map<number, string>();
  let nextId = 1;
  let sink: ((msg: EventMessage) => void) | undefined;

  const invoke = vi.fn(async (cmd: string, payload: unknown, _headers: Record<string, string>) => {
    const args = payload as { event: string; eventId?: number };
    if (cmd === 'plugin:event|listen') {
      if (/\s/.test(args.event)) throw `invalid event name: ${args.event}`;
      const id = nextId++;
      registered.set(id, args.event);
      return id;
    }
    if (cmd === 'plugin:event|unlisten') {
      registered.delete(args.eventId ?? -1);
      return null;
    }
    return respond(cmd, payload);
  });
  const setEventSink = vi.fn((s: (msg: EventMessage) => void) => {
    sink = s;
  });
  const internals: Internals = { invoke, setEventSink };

  return {
    internals,
    invoke,
    setEventSink,
    registered,
    send(msg: EventMessage) {
      if (!sink) throw new Error('no sink installed');
      sink(msg);
    },
    // What the shell does on emit: every id it holds for the event.
    emit(event: string, payload: unknown) {
      const ids = [...registered].filter(([, e]) => e === event).map(([id]) => id);
      this.send({ event, payload, ids });
    },
    unlistenCalls: () => invoke.mock.calls.filter(([cmd]) => cmd === 'plugin:event|unlisten').map(([, p]) => p),
  };
}

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.resetModules();
});

describe('invoke', () => {
  it.each([
    ['an object', { lesson: 'toan-6a', open: true }],
    ['null', null],
    ['bytes', new Uint8Array([0, 255, 7])],
  ])('passes %s answers through', async (_name, answer) => {
    const ipc = createIpc(fakeShell(() => answer).internals);
    await expect(ipc.invoke('lesson|get')).resolves.toBe(answer);
  });

  it.each([
    ['no args', undefined],
    ['an object', { id: 3 }],
    ['a Uint8Array', new Uint8Array([1, 2])],
    ['an ArrayBuffer', new Uint8Array([3, 4]).buffer],
  ])('sends %s unchanged', async (_name, args) => {
    const fake = fakeShell();
    await createIpc(fake.internals).invoke('file|put', args);
    expect(fake.invoke).toHaveBeenCalledWith('file|put', args, {});
    expect(fake.invoke.mock.calls[0]?.[1]).toBe(args);
  });

  it('lower-cases header names and keeps values', async () => {
    const fake = fakeShell();
    await createIpc(fake.internals).invoke('file|put', new Uint8Array([1]), {
      headers: { 'Content-Type': 'image/PNG', 'X-Lesson-Id': 'Toan-6A' },
    });
    expect(fake.invoke.mock.calls[0]?.[2]).toEqual({ 'content-type': 'image/PNG', 'x-lesson-id': 'Toan-6A' });
  });

  it.each<[string, () => Promise<unknown>, string]>([
    ['a string', () => Promise.reject('lesson not found'), 'lesson not found'],
    ['an Error', () => Promise.reject(new Error('boom')), 'boom'],
    ['an error-like object', () => Promise.reject({ message: 'wrapped' }), 'wrapped'],
    ['a number', () => Promise.reject(42), '42'],
    [
      'a synchronous throw',
      () => {
        throw new TypeError('bridge gone');
      },
      'bridge gone',
    ],
  ])('rejects with a string when the shell rejects with %s', async (_name, fail, want) => {
    const fake = fakeShell();
    fake.invoke.mockImplementationOnce(fail);
    await expect(createIpc(fake.internals).invoke('lesson|get')).rejects.toBe(want);
  });
});

describe('without a shell', () => {
  const ipc = createIpc(undefined);

  it('says so, and commands reject with the no-shell message', async () => {
    expect(ipc.hasShell()).toBe(false);
    await expect(ipc.invoke('lesson|get', { id: 1 })).rejects.toBe(NO_SHELL);
  });

  it('gives working no-op unlisten functions', async () => {
    const cb = vi.fn();
    const off = await ipc.listen('a://b', cb);
    off();
    off();
    ipc.listenSoon('a://b', cb)();
    await flush();
    expect(cb).not.toHaveBeenCalled();
  });
});

describe('default instance', () => {
  const load = async (value: unknown) => {
    vi.stubGlobal('__WEFT_IPC__', value);
    return import('./ipc');
  };

  it.each([
    ['absent', undefined, false],
    ['not an object', 'yes', false],
    ['without invoke', { setEventSink: () => {} }, false],
    ['with a non-function invoke', { invoke: 'x', setEventSink: () => {} }, false],
    ['the shell internals', fakeShell().internals, true],
  ])('hasShell when the global is %s -> %s', async (_name, value, want) => {
    expect((await load(value)).hasShell()).toBe(want);
  });

  it('keeps what was there at load', async () => {
    const fake = fakeShell(() => 'from shell');
    const withShell = await load(fake.internals);
    vi.stubGlobal('__WEFT_IPC__', undefined);
    expect(withShell.hasShell()).toBe(true);
    await expect(withShell.invoke('x')).resolves.toBe('from shell');

    vi.resetModules();
    const without = await load(undefined);
    vi.stubGlobal('__WEFT_IPC__', fake.internals);
    expect(without.hasShell()).toBe(false);
    await expect(without.invoke('x')).rejects.toBe(NO_SHELL);
  });
});

describe('listen', () => {
  it('delivers only to the callbacks of the ids in the message', async () => {
    const fake = fakeShell();
    const ipc = createIpc(fake.internals);
    expect(fake.setEventSink).not.toHaveBeenCalled();

    const first = vi.fn();
    const second = vi.fn();
    const other = vi.fn();
    await ipc.listen('focus://changed', first);
    await ipc.listen('focus://changed', second);
    await ipc.listen('class://ended', other);
    expect(fake.setEventSink).toHaveBeenCalledTimes(1);

    const [firstId] = [...fake.registered.keys()];
    fake.send({ event: 'focus://changed', payload: { focused: false }, ids: [firstId ?? -1] });
    expect(first).toHaveBeenCalledExactlyOnceWith({ focused: false });
    expect(second).not.toHaveBeenCalled();
    expect(other).not.toHaveBeenCalled();

    fake.emit('class://ended', 'bye');
    expect(other).toHaveBeenCalledExactlyOnceWith('bye');
    expect(first).toHaveBeenCalledTimes(1);
  });

  it('rejects with the shell error when registration fails', async () => {
    const ipc = createIpc(fakeShell().internals);
    await expect(ipc.listen('bad name', vi.fn())).rejects.toBe('invalid event name: bad name');
  });

  it('unlisten stops delivery at once and unregisters once', async () => {
    const fake = fakeShell();
    const ipc = createIpc(fake.internals);
    const gone = vi.fn();
    const kept = vi.fn();
    const off = await ipc.listen('focus://changed', gone);
    await ipc.listen('focus://changed', kept);
    const ids = [...fake.registered.keys()];

    off();
    off();
    // A message already on its way still names the old id.
    fake.send({ event: 'focus://changed', payload: 1, ids });
    expect(gone).not.toHaveBeenCalled();
    expect(kept).toHaveBeenCalledExactlyOnceWith(1);

    await flush();
    expect(fake.unlistenCalls()).toEqual([{ event: 'focus://changed', eventId: ids[0] }]);
    expect([...fake.registered.values()]).toEqual(['focus://changed']);
  });

  it('ignores a failed unregister', async () => {
    const fake = fakeShell();
    const off = await createIpc(fake.internals).listen('a://b', vi.fn());
    fake.invoke.mockRejectedValueOnce('window not found');
    off();
    // An unhandled rejection here would fail the run.
    await flush();
    expect(fake.unlistenCalls()).toHaveLength(1);
  });

  it('keeps delivering when a callback throws', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const fake = fakeShell();
    const ipc = createIpc(fake.internals);
    const before = vi.fn();
    const after = vi.fn();
    const failure = new Error('render failed');
    await ipc.listen('a://b', before);
    await ipc.listen('a://b', () => {
      throw failure;
    });
    await ipc.listen('a://b', after);

    fake.emit('a://b', 'x');
    expect(before).toHaveBeenCalledWith('x');
    expect(after).toHaveBeenCalledWith('x');
    expect(error).toHaveBeenCalledWith('[ipc] listener failed', failure);
  });
});

describe('listenSoon', () => {
  it('delivers once registered and stops on unlisten', async () => {
    const fake = fakeShell();
    const cb = vi.fn();
    const off = createIpc(fake.internals).listenSoon('a://b', cb);
    await flush();
    fake.emit('a://b', 1);
    off();
    off();
    await flush();
    expect(fake.registered.size).toBe(0);
    expect(fake.unlistenCalls()).toHaveLength(1);
    expect(cb).toHaveBeenCalledExactlyOnceWith(1);
  });

  it('unregisters as soon as the id arrives when unlistened before', async () => {
    const fake = fakeShell();
    let answer: (id: number) => void = () => {};
    fake.invoke.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    const cb = vi.fn();
    const off = createIpc(fake.internals).listenSoon('a://b', cb);

    off();
    await flush();
    expect(fake.unlistenCalls()).toEqual([]);

    answer(7);
    fake.send({ event: 'a://b', payload: 'early', ids: [7] });
    await flush();
    fake.send({ event: 'a://b', payload: 'late', ids: [7] });
    expect(fake.unlistenCalls()).toEqual([{ event: 'a://b', eventId: 7 }]);
    expect(cb).not.toHaveBeenCalled();
  });

  it('warns and stays harmless when registration fails', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const fake = fakeShell();
    const off = createIpc(fake.internals).listenSoon('bad name', vi.fn());
    await flush();
    expect(warn).toHaveBeenCalledOnce();
    expect(String(warn.mock.calls[0]?.[0])).toMatch(/^\[ipc\] /);
    off();
    await flush();
    expect(fake.unlistenCalls()).toEqual([]);
  });
});
