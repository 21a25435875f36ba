import { describe, expect, it } from 'vitest';
import { CommandLanes } from './lanes';

function deferred() {
  let resolve!: () => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<void>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const flush = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

describe('CommandLanes', () => {
  it.each([
    ['succeeds', (d: ReturnType<typeof deferred>) => d.resolve()],
    ['fails', (d: ReturnType<typeof deferred>) => d.reject('disk full')],
  ])('runs a key’s next command once the one before %s', async (_name, settle) => {
    const lanes = new CommandLanes();
    const log: string[] = [];
    const first = deferred();
    const put = lanes.run('b', 'op', () => (log.push('put'), first.promise));
    const remove = lanes.run('b', 'op', async () => void log.push('remove'));
    const other = lanes.run('b', 'other', async () => void log.push('other'));
    await flush();
    expect(log).toEqual(['put', 'other']);
    settle(first);
    await Promise.allSettled([put, remove, other]);
    expect(log).toEqual(['put', 'other', 'remove']);
    await expect(remove).resolves.toBeUndefined();
  });

  it('holds a group’s barrier until its commands settle, and later commands until the barrier settles', async () => {
    const lanes = new CommandLanes();
    const log: string[] = [];
    const put = deferred();
    const clear = deferred();
    lanes.run('b', 'x', () => (log.push('put x'), put.promise));
    lanes.barrier('b', () => (log.push('clear'), clear.promise));
    lanes.run('b', 'y', async () => void log.push('put y'));
    lanes.run('other board', 'z', async () => void log.push('put z'));
    await flush();
    expect(log).toEqual(['put x', 'put z']);
    put.resolve();
    await flush();
    expect(log).toEqual(['put x', 'put z', 'clear']);
    clear.reject('gone');
    await flush();
    expect(log).toEqual(['put x', 'put z', 'clear', 'put y']);
  });

  it('passes a synchronous throw on as a rejection', async () => {
    const lanes = new CommandLanes();
    await expect(
      lanes.run('b', 'x', () => {
        throw new Error('no bridge');
      }),
    ).rejects.toThrow('no bridge');
    await expect(lanes.run('b', 'x', async () => 'next')).resolves.toBe('next');
  });
});
