import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FocusBridge, FocusBridgeEvent, FocusCapability, FocusReport } from '@moravine/classroom-kit/logic/focus';
import { NetworkFailure } from './errors';
import { FocusController, classifyFocusFailure } from './focus-controller';
import { memoryOutbox, type FocusOutbox } from './focus-outbox';

const T0 = Date.UTC(2026, 0, 5, 8, 0, 0);
const iso = (ms: number) => new Date(ms).toISOString();

interface Deferred {
  promise: Promise<void>;
  resolve(): void;
  reject(e: unknown): void;
}
function deferred(): Deferred {
  let resolve!: () => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<void>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

/** A device whose calls are recorded; `lock` may be held open or fail. */
function fakeBridge(caps: FocusCapability[] = ['FOCUS_LOCK']) {
  const calls: string[] = [];
  let listener: ((e: FocusBridgeEvent) => void) | null = null;
  const s = {
    calls,
    lockWith: null as Deferred | null,
    lockFails: false,
    captureFails: false,
    emit: (e: FocusBridgeEvent) => listener?.(e),
    get subscribed() {
      return listener !== null;
    },
    bridge: {
      capabilities: async () => caps,
      lock: async () => {
        calls.push('lock');
        if (s.lockWith) await s.lockWith.promise;
        if (s.lockFails) throw new Error('no lock');
      },
      unlock: async () => void calls.push('unlock'),
      setCaptureBlock: async (on: boolean) => {
        calls.push(`capture:${on}`);
        if (s.captureFails) throw new Error('no capture block');
      },
      subscribe: (l: (e: FocusBridgeEvent) => void) => {
        listener = l;
        return () => (listener = null);
      },
    } satisfies FocusBridge,
  };
  return s;
}

type Sent = { sessionId: string; report: FocusReport };

function rig(opts: { caps?: FocusCapability[]; answer?: (n: number, s: Sent) => unknown; canSend?: () => boolean; outbox?: FocusOutbox } = {}) {
  const device = fakeBridge(opts.caps);
  const sent: Sent[] = [];
  const warn = vi.fn();
  const outbox = opts.outbox ?? memoryOutbox();
  const c = new FocusController({
    bridge: device.bridge,
    outbox,
    canSend: opts.canSend ?? (() => true),
    now: () => Date.now(),
    warn,
    report: async (sessionId, report) => {
      const s = { sessionId, report };
      sent.push(s);
      const a = opts.answer?.(sent.length, s);
      if (a instanceof Error || (typeof a === 'object' && a !== null && 'errors' in a)) throw a;
      return a === undefined ? true : a;
    },
  });
  return { c, device, sent, outbox, warn, states: () => sent.map((s) => s.report.state ?? s.report.event) };
}

const room = (focusOn: boolean, captureBlock = false, sessionId = 's1') => ({ sessionId, focusOn, captureBlock });
const refusal = (code: string) => ({ errors: [{ message: 'no', extensions: { code } }] });

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
});
afterEach(() => vi.useRealTimers());

describe('reconcile', () => {
  const cases: {
    name: string;
    caps: FocusCapability[];
    focusOn: boolean;
    captureBlock?: boolean;
    lockFails?: boolean;
    calls: string[];
    reports: FocusReport[];
    view: { focus: string; locked: boolean; failed: boolean };
  }[] = [
    {
      name: 'focus on locks and reports LOCKING then LOCKED',
      caps: ['FOCUS_LOCK'],
      focusOn: true,
      calls: ['lock'],
      reports: [{ state: 'LOCKING' }, { state: 'LOCKED', occurredAt: iso(T0) }],
      view: { focus: 'on', locked: true, failed: false },
    },
    {
      name: 'a device that cannot lock fails without a report',
      caps: [],
      focusOn: true,
      calls: [],
      reports: [],
      view: { focus: 'on', locked: false, failed: true },
    },
    {
      name: 'a failed lock reports FAILED with its reason',
      caps: ['FOCUS_LOCK'],
      focusOn: true,
      lockFails: true,
      calls: ['lock'],
      reports: [{ state: 'LOCKING' }, { state: 'FAILED', reason: 'OS_ERROR', event: 'LOCK_FAILED', occurredAt: iso(T0) }],
      view: { focus: 'on', locked: false, failed: true },
    },
    { name: 'focus off does nothing', caps: ['FOCUS_LOCK'], focusOn: false, calls: [], reports: [], view: { focus: 'off', locked: false, failed: false } },
    {
      name: 'capture block where the device offers it',
      caps: ['FOCUS_LOCK', 'CAPTURE_BLOCK'],
      focusOn: false,
      captureBlock: true,
      calls: ['capture:true'],
      reports: [],
      view: { focus: 'off', locked: false, failed: false },
    },
    {
      name: 'no capture block call where the device lacks it',
      caps: ['FOCUS_LOCK'],
      focusOn: true,
      captureBlock: true,
      calls: ['lock'],
      reports: [{ state: 'LOCKING' }, { state: 'LOCKED', occurredAt: iso(T0) }],
      view: { focus: 'on', locked: true, failed: false },
    },
  ];
  for (const k of cases) {
    it(k.name, async () => {
      const r = rig({ caps: k.caps });
      r.device.lockFails = !!k.lockFails;
      r.c.enter(room(k.focusOn, k.captureBlock));
      await r.c.settled();
      expect(r.device.calls).toEqual(k.calls);
      expect(r.sent.map((s) => s.report)).toEqual(k.reports);
      expect(r.c.view()).toEqual(k.view);
    });
  }

  it('focus turned off unlocks; views are told only of changes', async () => {
    const r = rig();
    const seen: string[] = [];
    r.c.subscribe((v) => seen.push(`${v.focus}${v.locked ? '+locked' : ''}`));
    r.c.enter(room(true));
    r.c.enter(room(true));
    await r.c.settled();
    r.c.enter(room(false));
    await r.c.settled();
    expect(r.device.calls).toEqual(['lock', 'unlock']);
    // The device is still locked for a moment after the teacher turned focus off.
    expect(seen).toEqual(['locking', 'on+locked', 'off+locked', 'off']);
  });

  it('a failed lock stays failed until retryLock, then locks', async () => {
    const r = rig();
    r.device.lockFails = true;
    r.c.enter(room(true));
    await r.c.settled();
    r.c.enter(room(true));
    await r.c.settled();
    expect(r.device.calls).toEqual(['lock']);
    r.device.lockFails = false;
    r.c.retryLock();
    await r.c.settled();
    expect(r.c.view()).toEqual({ focus: 'on', locked: true, failed: false });
    expect(r.states()).toEqual(['LOCKING', 'FAILED', 'LOCKING', 'LOCKED']);
  });

  it('a failed capture block is tried again at the next read', async () => {
    const r = rig({ caps: ['FOCUS_LOCK', 'CAPTURE_BLOCK'] });
    r.device.captureFails = true;
    r.c.enter(room(false, true));
    await r.c.settled();
    r.device.captureFails = false;
    r.c.enter(room(false, true));
    r.c.enter(room(false, true));
    await r.c.settled();
    expect(r.device.calls).toEqual(['capture:true', 'capture:true']);
  });
});

describe('chain races', () => {
  it('focus off before lock() returns: LOCKING only, and the same job unlocks', async () => {
    const r = rig();
    r.device.lockWith = deferred();
    r.c.enter(room(true));
    await vi.advanceTimersByTimeAsync(0);
    r.c.enter(room(false));
    r.device.lockWith.resolve();
    await r.c.settled();
    expect(r.device.calls).toEqual(['lock', 'unlock']);
    expect(r.states()).toEqual(['LOCKING']);
    expect(r.c.view()).toEqual({ focus: 'off', locked: false, failed: false });
  });

  it('unlockAll during a reconcile runs after it and leaves the device unlocked', async () => {
    const r = rig();
    r.device.lockWith = deferred();
    r.c.enter(room(true));
    await vi.advanceTimersByTimeAsync(0);
    let unlocked = false;
    const out = r.c.unlockAll().then(() => (unlocked = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(unlocked).toBe(false);
    r.device.lockWith.resolve();
    await out;
    await r.c.settled();
    expect(r.device.calls).toEqual(['lock', 'unlock', 'capture:false', 'unlock']);
    expect(r.states()).toEqual(['LOCKING']);
    expect(r.device.subscribed).toBe(false);
    expect(r.c.view().locked).toBe(false);
  });

  it('reports enter the outbox in the order they were made, even with a slow push', async () => {
    const inner = memoryOutbox();
    const gate = deferred();
    let first = true;
    const outbox: FocusOutbox = {
      push: async (id, rep) => {
        // The first push (LOCKING) is held until after the later reports were made.
        if (first) {
          first = false;
          await gate.promise;
        }
        await inner.push(id, rep);
      },
      list: () => inner.list(),
      ack: (id) => inner.ack(id),
    };
    const r = rig({ outbox });
    r.c.enter(room(true));
    await vi.advanceTimersByTimeAsync(0);
    r.device.emit({ type: 'lost', cause: 'LEFT_APP', at: new Date(T0 + 5) });
    await vi.advanceTimersByTimeAsync(0);
    gate.resolve();
    await r.c.settled();
    expect(r.states()).toEqual(['LOCKING', 'LOCKED', 'LOST']);
  });
});

describe('device events', () => {
  const cases: [string, FocusBridgeEvent, FocusReport][] = [
    ['lost', { type: 'lost', cause: 'SWITCHED_WINDOW', at: new Date(T0 + 1) }, { state: 'LOST', event: 'SWITCHED_WINDOW', occurredAt: iso(T0 + 1) }],
    ['lost the app', { type: 'lost', cause: 'LEFT_APP', at: new Date(T0 + 2) }, { state: 'LOST', event: 'LEFT_APP', occurredAt: iso(T0 + 2) }],
    ['returned', { type: 'returned', at: new Date(T0 + 3) }, { state: 'LOCKED', event: 'RETURNED', occurredAt: iso(T0 + 3) }],
    ['screens', { type: 'screens', count: 2, at: new Date(T0 + 4) }, { event: 'MULTI_MONITOR', occurredAt: iso(T0 + 4) }],
  ];
  for (const [name, event, report] of cases) {
    it(`${name} while locked is reported`, async () => {
      const r = rig();
      r.c.enter(room(true));
      await r.c.settled();
      r.device.emit(event);
      await r.c.settled();
      expect(r.sent.at(-1)?.report).toEqual(report);
      expect(r.sent).toHaveLength(3);
    });
  }

  it('events while not locked are dropped', async () => {
    const r = rig();
    r.c.enter(room(false));
    await r.c.settled();
    r.device.emit({ type: 'lost', cause: 'LEFT_APP', at: new Date(T0) });
    await r.c.settled();
    expect(r.sent).toEqual([]);
  });
});

describe('delivery outcomes', () => {
  // What happens to one report after one answer: kept in the outbox or not.
  const cases: [string, unknown, boolean][] = [
    ['network failure', new NetworkFailure(new TypeError('fetch failed')), true],
    ['server failure', new Error('HTTP 500'), true],
    ['GraphQL error without a code', { errors: [{ message: 'boom' }] }, true],
    ['FORBIDDEN', refusal('FORBIDDEN'), false],
    ['NOT_FOUND', refusal('NOT_FOUND'), false],
    ['BAD_REQUEST', refusal('BAD_REQUEST'), false],
    ['RATE_LIMITED', refusal('RATE_LIMITED'), true],
    ['UNAUTHENTICATED', refusal('UNAUTHENTICATED'), true],
    ['answer false (first time)', false, true],
    ['answer true', true, false],
  ];
  for (const [name, answer, kept] of cases) {
    it(`${name} → ${kept ? 'kept' : 'done'}`, async () => {
      const r = rig({ answer: (n) => (n === 1 ? answer : true) });
      await r.outbox.push('s1', { state: 'LOCKED', occurredAt: iso(T0) });
      await r.outbox.push('s1', { state: 'LOST', event: 'LEFT_APP', occurredAt: iso(T0 + 1) });
      r.c.unlockAll();
      await r.c.settled();
      // Done: the next report goes at once. Kept: nothing more until the retry.
      expect(r.sent.map((s) => s.report.state)).toEqual(kept ? ['LOCKED'] : ['LOCKED', 'LOST']);
      expect((await r.outbox.list()).length).toBe(kept ? 2 : 0);
      await vi.advanceTimersByTimeAsync(5_000);
      await r.c.settled();
      expect(await r.outbox.list()).toEqual([]);
    });
  }

  it('a false answer is logged, sent once more, then counted as delivered', async () => {
    const r = rig({ answer: () => false });
    await r.outbox.push('s1', { state: 'LOCKED', occurredAt: iso(T0) });
    r.c.unlockAll();
    await r.c.settled();
    await vi.advanceTimersByTimeAsync(5_000);
    await r.c.settled();
    expect(r.sent).toHaveLength(2);
    expect(await r.outbox.list()).toEqual([]);
    expect(r.warn).toHaveBeenCalledWith(expect.stringContaining('answered false'), expect.anything());
  });

  it('a server failure is dropped at the 20th try, after back-off 5, 10, 20, 40, 60, 60 s', async () => {
    const r = rig({ answer: () => new Error('HTTP 500') });
    await r.outbox.push('s1', { state: 'LOCKED', occurredAt: iso(T0) });
    r.c.unlockAll();
    await r.c.settled();
    const times: number[] = [];
    for (let i = 0; i < 19; i++) {
      const before = r.sent.length;
      let waited = 0;
      while (r.sent.length === before) {
        await vi.advanceTimersByTimeAsync(1_000);
        waited += 1_000;
      }
      times.push(waited);
    }
    expect(times.slice(0, 6)).toEqual([5_000, 10_000, 20_000, 40_000, 60_000, 60_000]);
    expect(r.sent).toHaveLength(20);
    await r.c.settled();
    expect(await r.outbox.list()).toEqual([]);
  });

  it('nothing is sent while canSend is false; a sign-in delivers the report at the next retry', async () => {
    let signedIn = false;
    const r = rig({ canSend: () => signedIn });
    await r.outbox.push('s1', { state: 'LOCKED', occurredAt: iso(T0) });
    r.c.unlockAll();
    await r.c.settled();
    await vi.advanceTimersByTimeAsync(15_000);
    expect(r.sent).toEqual([]);
    signedIn = true;
    await vi.advanceTimersByTimeAsync(20_000);
    await r.c.settled();
    expect(r.sent).toHaveLength(1);
    expect(await r.outbox.list()).toEqual([]);
  });

  it('an UNAUTHENTICATED report waits through the sign-out and goes after the sign-in', async () => {
    let token = true;
    const r = rig({ canSend: () => token, answer: (n) => (n === 1 ? refusal('UNAUTHENTICATED') : true) });
    await r.outbox.push('s1', { state: 'LOCKED', occurredAt: iso(T0) });
    r.c.unlockAll();
    await r.c.settled();
    token = false;
    await vi.advanceTimersByTimeAsync(60_000);
    expect(r.sent).toHaveLength(1);
    token = true;
    await vi.advanceTimersByTimeAsync(60_000);
    await r.c.settled();
    expect(r.sent).toHaveLength(2);
    expect(await r.outbox.list()).toEqual([]);
  });

  it('an ack that does not remove the item stops the drain instead of resending forever', async () => {
    const inner = memoryOutbox();
    const outbox: FocusOutbox = { push: (id, rep) => inner.push(id, rep), list: () => inner.list(), ack: async () => {} };
    const r = rig({ outbox });
    await outbox.push('s1', { state: 'LOCKED', occurredAt: iso(T0) });
    r.c.unlockAll();
    await r.c.settled();
    expect(r.sent).toHaveLength(1);
  });

  it('waits for each ack before it reads the next item, even when the ack is slow', async () => {
    const inner = memoryOutbox();
    const outbox: FocusOutbox = {
      push: (id, rep) => inner.push(id, rep),
      list: () => inner.list(),
      ack: (id) => new Promise<void>((done) => setTimeout(() => void inner.ack(id).then(done), 50)),
    };
    const r = rig({ outbox });
    await outbox.push('s1', { state: 'LOCKED', occurredAt: iso(T0) });
    await outbox.push('s1', { state: 'LOST', event: 'LEFT_APP', occurredAt: iso(T0 + 1) });
    r.c.unlockAll();
    await vi.advanceTimersByTimeAsync(200);
    await r.c.settled();
    expect(r.states()).toEqual(['LOCKED', 'LOST']);
    expect(await inner.list()).toEqual([]);
    expect(r.warn).not.toHaveBeenCalled();
  });

  it('default classification', () => {
    expect(classifyFocusFailure(new NetworkFailure('x'))).toBe('network');
    expect(classifyFocusFailure(new Error('x'))).toBe('server');
    expect(classifyFocusFailure(refusal('NOT_FOUND'))).toBe('refused');
    expect(classifyFocusFailure(refusal('RATE_LIMITED'))).toBe('later');
    expect(classifyFocusFailure({ errors: [{ message: 'x', extensions: { code: 'INTERNAL' } }] })).toBe('server');
  });
});

describe('link watch in the room', () => {
  it('down 60 s while locked: UNLOCKED_OFFLINE at that time, unlock, re-lock on recovery', async () => {
    const r = rig();
    r.c.enter(room(true));
    await r.c.settled();
    r.c.setWsOnline(false);
    await vi.advanceTimersByTimeAsync(59_999);
    expect(r.c.view().focus).toBe('on');
    await vi.advanceTimersByTimeAsync(1);
    await r.c.settled();
    expect(r.c.view()).toEqual({ focus: 'unlockedOffline', locked: false, failed: false });
    expect(r.device.calls).toEqual(['lock', 'unlock']);
    // The link is down: the report waits.
    expect(r.states()).toEqual(['LOCKING', 'LOCKED']);
    r.c.setWsOnline(true);
    await r.c.settled();
    expect(r.sent.map((s) => s.report)).toContainEqual({ event: 'UNLOCKED_OFFLINE', occurredAt: iso(T0 + 60_000) });
    expect(r.states()).toEqual(['LOCKING', 'LOCKED', 'UNLOCKED_OFFLINE', 'LOCKING', 'LOCKED']);
    expect(r.device.calls).toEqual(['lock', 'unlock', 'lock']);
  });

  it('stays unlocked offline when the room is entered again before the link is back', async () => {
    const r = rig();
    r.c.enter(room(true));
    await r.c.settled();
    r.c.setWsOnline(false);
    await vi.advanceTimersByTimeAsync(60_000);
    await r.c.settled();
    r.c.enter(room(true));
    await r.c.settled();
    expect(r.c.view().focus).toBe('unlockedOffline');
    expect(r.device.calls).toEqual(['lock', 'unlock']);
  });

  it('a class-session read while the channel is down starts the count again', async () => {
    const r = rig();
    r.c.enter(room(true));
    await r.c.settled();
    r.c.setWsOnline(false);
    await vi.advanceTimersByTimeAsync(40_000);
    r.c.gqlOk();
    await vi.advanceTimersByTimeAsync(59_000);
    expect(r.c.view().focus).toBe('on');
    await vi.advanceTimersByTimeAsync(1_000);
    expect(r.c.view().focus).toBe('unlockedOffline');
  });

  it('a good read lets reports through while the channel is down', async () => {
    const r = rig();
    r.c.enter(room(true));
    await r.c.settled();
    r.c.setWsOnline(false);
    r.device.emit({ type: 'lost', cause: 'LEFT_APP', at: new Date(T0 + 1) });
    await r.c.settled();
    expect(r.states()).toEqual(['LOCKING', 'LOCKED']);
    r.c.gqlOk();
    await r.c.settled();
    expect(r.states()).toEqual(['LOCKING', 'LOCKED', 'LOST']);
  });

  it('leaving while locked and the link down queues UNLOCKED_OFFLINE once', async () => {
    const r = rig();
    r.c.enter(room(true));
    await r.c.settled();
    r.c.setWsOnline(false);
    await vi.advanceTimersByTimeAsync(10_000);
    await r.c.unlockAll();
    await r.c.settled();
    expect(r.sent.filter((s) => s.report.event === 'UNLOCKED_OFFLINE').map((s) => s.report.occurredAt)).toEqual([iso(T0 + 10_000)]);
  });

  it('after an automatic unlock, leaving does not queue it a second time', async () => {
    const r = rig();
    r.c.enter(room(true));
    await r.c.settled();
    r.c.setWsOnline(false);
    await vi.advanceTimersByTimeAsync(60_000);
    await r.c.unlockAll({ offline: true });
    await r.c.settled();
    expect(r.sent.filter((s) => s.report.event === 'UNLOCKED_OFFLINE')).toHaveLength(1);
  });

  it('down 60 s with focus off reports nothing and keeps the view off', async () => {
    const r = rig();
    r.c.enter(room(false));
    await r.c.settled();
    r.c.setWsOnline(false);
    await vi.advanceTimersByTimeAsync(120_000);
    await r.c.unlockAll({ offline: true });
    await r.c.settled();
    expect(r.sent).toEqual([]);
    expect(r.c.view().focus).toBe('off');
  });
});
