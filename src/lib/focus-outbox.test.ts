import { describe, expect, it, vi } from 'vitest';
import { defaultCanSend, memoryOutbox, shellOutbox } from './focus-outbox';

const AT = '2026-01-05T08:00:00.000Z';

describe('memoryOutbox', () => {
  it('drops repeats: any equal timed report, or an untimed one equal to the newest', async () => {
    const o = memoryOutbox();
    await o.push('s1', { state: 'LOCKING' });
    await o.push('s1', { state: 'LOCKING', event: null });
    await o.push('s1', { state: 'LOST', event: 'LEFT_APP', occurredAt: AT });
    await o.push('s1', { state: 'LOCKING' });
    await o.push('s1', { state: 'LOST', event: 'LEFT_APP', occurredAt: AT });
    await o.push('s2', { state: 'LOST', event: 'LEFT_APP', occurredAt: AT });
    expect((await o.list()).map((i) => [i.id, i.sessionId, i.report.state])).toEqual([
      [1, 's1', 'LOCKING'],
      [2, 's1', 'LOST'],
      [3, 's1', 'LOCKING'],
      [4, 's2', 'LOST'],
    ]);
  });

  it('hands out copies and removes only the acknowledged id', async () => {
    const o = memoryOutbox();
    const report = { state: 'LOCKED' as const, occurredAt: AT };
    await o.push('s1', report);
    await o.push('s1', { state: 'LOCKING' });
    report.state = 'LOCKED';
    (await o.list())[0]!.report.state = 'FAILED';
    await o.ack(2);
    expect(await o.list()).toEqual([{ id: 1, sessionId: 's1', report: { state: 'LOCKED', occurredAt: AT } }]);
  });
});

describe('shellOutbox', () => {
  function plugin(over: { push?: () => unknown; list?: () => unknown } = {}) {
    const calls: [string, unknown][] = [];
    const invoke = vi.fn(async (cmd: string, args?: unknown) => {
      calls.push([cmd, args]);
      if (cmd.endsWith('outbox_push') && over.push) return over.push();
      if (cmd.endsWith('outbox_list')) return over.list ? over.list() : [];
      return null;
    }) as never;
    return { calls, ipc: { invoke } };
  }

  it('sends every field, absent ones as null, and maps stored items', async () => {
    const p = plugin({
      list: () => [{ id: 7, queuedAt: 123, report: { sessionId: 's1', state: 'LOST', event: 'LEFT_APP', occurredAt: AT } }, { id: 'x' }],
    });
    const o = shellOutbox(p.ipc);
    await o.push('s1', { state: 'LOCKING' });
    expect(p.calls[0]).toEqual(['plugin:focus-lock|outbox_push', { report: { sessionId: 's1', state: 'LOCKING', event: null, reason: null, occurredAt: null } }]);
    expect(await o.list()).toEqual([{ id: 7, sessionId: 's1', report: { state: 'LOST', event: 'LEFT_APP', occurredAt: AT } }]);
    await o.ack(7);
    expect(p.calls.at(-1)).toEqual(['plugin:focus-lock|outbox_ack', { id: 7 }]);
  });

  it('a refused push spills to memory with a negated id, and its ack stays in memory', async () => {
    const p = plugin({ push: () => Promise.reject('báo cáo không hợp lệ'), list: () => [{ id: 1, queuedAt: 0, report: { sessionId: 's0', state: 'LOCKED' } }] });
    const o = shellOutbox(p.ipc);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await o.push('s1', { state: 'LOCKING' });
    const items = await o.list();
    expect(items.map((i) => [i.id, i.sessionId])).toEqual([
      [1, 's0'],
      [-1, 's1'],
    ]);
    await o.ack(-1);
    expect(p.calls.some(([c]) => c.endsWith('outbox_ack'))).toBe(false);
    expect((await o.list()).map((i) => i.id)).toEqual([1]);
    warn.mockRestore();
  });

  it('acknowledges, with a warning, the stored items it can never send, and keeps the good ones', async () => {
    const good = { id: 3, queuedAt: 0, report: { sessionId: 's1', state: 'LOCKED' } };
    const bad = [
      { id: 4, queuedAt: 0, report: { sessionId: 's1', state: 'DANCING' } },
      { id: 5, queuedAt: 0, report: { sessionId: 's1' } },
      { id: 6, queuedAt: 0, report: { sessionId: '', event: 'RETURNED' } },
      { id: 7, queuedAt: 0, report: { sessionId: 's1', event: 'RETURNED', reason: 42 } },
      { id: 8, queuedAt: 0, report: { sessionId: 's1', event: 'RETURNED', occurredAt: 1 } },
      { id: 9, queuedAt: 0 },
    ];
    // No id the plugin could be asked about exactly: only the warning.
    const unackable = [{ id: 2 ** 60, queuedAt: 0, report: { sessionId: 's1', state: 'LOCKED' } }, 'x'];
    const p = plugin({ list: () => [...bad.slice(0, 3), good, ...bad.slice(3), ...unackable] });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const items = await shellOutbox(p.ipc).list();
    expect(items).toEqual([{ id: 3, sessionId: 's1', report: { state: 'LOCKED' } }]);
    expect(p.calls.filter(([c]) => c.endsWith('outbox_ack')).map(([, a]) => a)).toEqual(bad.map((b) => ({ id: b.id })));
    expect(warn).toHaveBeenCalledTimes(bad.length + unackable.length);
    warn.mockRestore();
  });

  it('a list the plugin cannot answer, or null, counts as empty', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await shellOutbox(plugin({ list: () => Promise.reject('io') }).ipc).list()).toEqual([]);
    expect(await shellOutbox(plugin({ list: () => null }).ipc).list()).toEqual([]);
    warn.mockRestore();
  });
});

describe('defaultCanSend', () => {
  const cases: [string, boolean, () => Promise<string | null>, boolean][] = [
    ['browser', false, () => Promise.reject(new Error('never asked')), true],
    ['shell with a token', true, async () => 'tok', true],
    ['shell, empty token', true, async () => '', false],
    ['shell, no token', true, async () => null, false],
    ['shell, keychain fails', true, () => Promise.reject(new Error('locked')), false],
  ];
  for (const [name, inShell, token, want] of cases) it(name, async () => expect(await defaultCanSend(inShell, token)).toBe(want));
});
