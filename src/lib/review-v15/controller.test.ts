import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ReviewHeader, TabData } from '@moravine/classroom-kit/review/types';
import { ReviewController, type ReviewBackend, type ReviewFailure } from './controller';

const NOW = Date.parse('2026-11-05T03:00:00Z');
const header = (status = 'COMPLETED'): ReviewHeader => ({
  subjectName: 'Toán',
  className: '5A',
  scheduledStart: null,
  scheduledEnd: null,
  startedAt: null,
  endedAt: null,
  durationSeconds: 0,
  status,
});
const EMPTY: TabData = { items: [], quizRuns: [], groupRounds: [] };

class Refusal extends Error {
  constructor(readonly failure: ReviewFailure) {
    super(failure.reason ?? failure.code ?? 'refused');
  }
}
const notReady = () => new Refusal({ reason: 'RECORD_NOT_READY', code: 'BAD_REQUEST' });

function rig(o: Partial<ReviewBackend<{ header: ReviewHeader }>> = {}) {
  const calls = { head: 0, items: 0, url: 0 };
  const backend: ReviewBackend<{ header: ReviewHeader }> = {
    head: vi.fn(async () => {
      calls.head++;
      return { header: header() };
    }),
    provisional: async () => header('BUILDING'),
    items: async () => {
      calls.items++;
      return EMPTY;
    },
    url: async () => {
      calls.url++;
      return { url: `https://x/${calls.url}`, expiresAt: new Date(Date.now() + 3_600_000).toISOString() };
    },
    failureOf: (e) => (e instanceof Refusal ? e.failure : { reason: null, code: null }),
    ...o,
  };
  const c = new ReviewController(backend);
  c.start();
  return { c, calls, backend };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  vi.setSystemTime(NOW);
});
afterEach(() => vi.useRealTimers());

describe('the review data controller', () => {
  it('shows a header built from the lesson while the record is assembled, polls every 3 s and stops once it is there', async () => {
    let ready = false;
    const t = rig({
      head: async () => {
        if (!ready) throw notReady();
        return { header: header() };
      },
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(t.c.getState()).toMatchObject({ phase: 'ready', building: true, header: { status: 'BUILDING', subjectName: 'Toán' } });
    ready = true;
    await vi.advanceTimersByTimeAsync(3_000);
    expect(t.c.getState()).toMatchObject({ building: false, header: { status: 'COMPLETED' } });
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([
    [{ reason: 'PERMISSION_DENIED', code: 'FORBIDDEN' }, 'forbidden'],
    [{ reason: null, code: 'NOT_FOUND' }, 'forbidden'],
    [{ reason: null, code: null }, 'error'],
  ])('a head refused with %j is %s', async (failure, phase) => {
    const t = rig({ head: () => Promise.reject(new Refusal(failure)) });
    await vi.advanceTimersByTimeAsync(0);
    expect(t.c.getState().phase).toBe(phase);
  });

  it.each([
    [new Refusal({ reason: 'PERMISSION_DENIED', code: 'FORBIDDEN' }), 'forbidden'],
    [new Refusal({ reason: 'NOT_FOUND', code: 'BAD_REQUEST' }), 'forbidden'],
    [new Error('offline'), 'error'],
    [notReady(), 'loading'],
  ])('a tab read failing with %s is %s', async (err, state) => {
    const t = rig({ items: () => Promise.reject(err) });
    t.c.needTab('materials');
    await vi.advanceTimersByTimeAsync(0);
    expect(t.c.getState().tabs.materials).toEqual({ state });
  });

  it('loads a tab only once it is opened, and polls one the server is still assembling', async () => {
    let tries = 0;
    const t = rig({
      items: async () => {
        if (++tries < 3) throw notReady();
        return EMPTY;
      },
    });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(tries).toBe(0);
    t.c.needTab('board');
    await vi.advanceTimersByTimeAsync(0);
    expect(t.c.getState().tabs.board).toEqual({ state: 'loading' });
    await vi.advanceTimersByTimeAsync(6_000);
    expect(t.c.getState().tabs.board).toEqual({ state: 'ready', data: EMPTY });
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([
    [100, 70_000],
    [10, 5_000],
  ])('an address expiring in %d s is asked again after %d ms', async (expiresIn, after) => {
    let n = 0;
    const t = rig({
      url: async () => ({ url: `https://x/${++n}`, expiresAt: new Date(Date.now() + expiresIn * 1000).toISOString() }),
    });
    t.c.viewItemChanged('material:tab1');
    await vi.advanceTimersByTimeAsync(0);
    expect(t.c.getState().urls['material:tab1']).toBe('https://x/1');
    await vi.advanceTimersByTimeAsync(after - 1);
    expect(n).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(t.c.getState().urls['material:tab1']).toBe('https://x/2');
  });

  it.each([
    ['material:tab1', 'error', 20],
    ['board:b1:p1', null, 1],
  ])('%s whose address stays not ready ends as %s after %d asks', async (item, openState, asks) => {
    let n = 0;
    const t = rig({
      url: async () => {
        n++;
        throw notReady();
      },
    });
    t.c.viewItemChanged(item);
    await vi.advanceTimersByTimeAsync(0);
    if (openState) expect(t.c.getState().openState).toBe('busy');
    await vi.advanceTimersByTimeAsync(120_000);
    expect({ openState: t.c.getState().openState, asks: n }).toEqual({ openState, asks });
    expect(vi.getTimerCount()).toBe(0);
  });

  it('asks again at once when a frame reports its address broken', async () => {
    const t = rig();
    t.c.viewItemChanged('material:a1');
    await vi.advanceTimersByTimeAsync(0);
    t.c.urlBroken('material:a1');
    await vi.advanceTimersByTimeAsync(0);
    expect(t.calls.url).toBe(2);
    expect(t.c.getState().urls['material:a1']).toBe('https://x/2');
  });
});
