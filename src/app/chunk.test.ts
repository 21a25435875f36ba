import { describe, expect, it, vi } from 'vitest';
import { NetworkFailure } from '../lib/errors';
import { createChunk, whenIdle, WARM_IDLE_TIMEOUT_MS, type Chunk } from './chunk';

// An import whose every call waits until the test settles it.
function controlledImport() {
  const calls: Array<{ resolve: (v: string) => void; reject: (e: unknown) => void }> = [];
  const importer = vi.fn(
    () =>
      new Promise<string>((resolve, reject) => {
        calls.push({ resolve, reject });
      }),
  );
  return { importer, calls };
}

const settled = () => new Promise((r) => setTimeout(r, 0));
const status = (c: Chunk<string>) => c.getState().status;

describe('createChunk', () => {
  it('fetches nothing until asked, then once for everyone who asks meanwhile, and keeps what arrived', async () => {
    const { importer, calls } = controlledImport();
    const chunk = createChunk(importer);
    expect(importer).not.toHaveBeenCalled();
    expect(status(chunk)).toBe('idle');

    chunk.warm();
    const a = chunk.load();
    const b = chunk.load();
    await settled();
    expect(importer).toHaveBeenCalledTimes(1);
    expect(status(chunk)).toBe('loading');
    calls[0]!.resolve('part');
    expect(await a).toBe('part');
    expect(await b).toBe('part');
    expect(chunk.getState()).toEqual({ status: 'ready', value: 'part' });
    expect(await chunk.load()).toBe('part');
    chunk.warm();
    expect(importer).toHaveBeenCalledTimes(1);
  });

  // Who asked decides whether the failure is shown; either way the next ask fetches again.
  const failures = [
    { name: 'a warm-up alone', ask: (c: Chunk<string>) => c.warm(), shown: false },
    { name: 'a screen', ask: (c: Chunk<string>) => void c.load().catch(() => undefined), shown: true },
    {
      name: 'a warm-up a screen then waited on',
      ask: (c: Chunk<string>) => {
        c.warm();
        void c.load().catch(() => undefined);
      },
      shown: true,
    },
  ];
  for (const f of failures) {
    it(`after a failure asked for by ${f.name}: ${f.shown ? 'failed' : 'idle'}, and fetched afresh next time`, async () => {
      const { importer, calls } = controlledImport();
      const chunk = createChunk(importer);
      const seen: string[] = [];
      chunk.subscribe(() => seen.push(status(chunk)));
      f.ask(chunk);
      await settled();
      calls[0]!.reject(new TypeError('Failed to fetch dynamically imported module'));
      await settled();
      expect(seen).toEqual(['loading', f.shown ? 'failed' : 'idle']);
      const state = chunk.getState();
      if (state.status === 'failed') {
        expect(state.error).toBeInstanceOf(NetworkFailure);
        expect(state.error.message).toBe('Failed to fetch dynamically imported module');
      }

      const again = chunk.load();
      expect(status(chunk)).toBe('loading');
      await settled();
      expect(importer).toHaveBeenCalledTimes(2);
      calls[1]!.resolve('part');
      expect(await again).toBe('part');
      expect(status(chunk)).toBe('ready');
    });
  }

  it('an import that throws before it gives a promise is a failure like any other', async () => {
    const chunk = createChunk<string>(() => {
      throw new Error('boom');
    });
    const loading = chunk.load();
    await expect(loading).rejects.toBeInstanceOf(NetworkFailure);
    expect(status(chunk)).toBe('failed');
  });

  it('stops calling a listener that unsubscribed', async () => {
    const { importer, calls } = controlledImport();
    const chunk = createChunk(importer);
    const listener = vi.fn();
    const off = chunk.subscribe(listener);
    chunk.warm();
    expect(listener).toHaveBeenCalledTimes(1);
    off();
    await settled();
    calls[0]!.resolve('part');
    await chunk.load();
    expect(listener).toHaveBeenCalledTimes(1);
  });
});

describe('whenIdle', () => {
  it('waits for an idle moment at most 2 s where the page has idle callbacks, else for the next turn', () => {
    const fn = () => undefined;
    const idle = { setTimeout: vi.fn(), requestIdleCallback: vi.fn() };
    whenIdle(fn, idle);
    expect(idle.requestIdleCallback).toHaveBeenCalledWith(fn, { timeout: WARM_IDLE_TIMEOUT_MS });
    expect(idle.setTimeout).not.toHaveBeenCalled();

    const plain = { setTimeout: vi.fn() };
    whenIdle(fn, plain);
    expect(plain.setTimeout).toHaveBeenCalledWith(fn, 0);
  });
});
