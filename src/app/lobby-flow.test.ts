import { afterEach, describe, expect, it, vi } from 'vitest';
import { CombinedGraphQLErrors } from '@apollo/client/errors';
import { LobbyExits, sendLeaveKeepAlive } from './lobby-exit';
import { LobbyRecheck, recheckVerdict, type EntryRead } from './lobby-gone';
import { rejoinedAt, seatAction, takeSeatRetryMs, TAKE_SEAT_RETRIES } from './take-seat';
import { CLOSE_LEAVE_MS } from './window-close';
import type { Step } from './entry-steps';

afterEach(() => vi.useRealTimers());

const refused = (reason: string) => new CombinedGraphQLErrors({ errors: [{ message: 'x', extensions: { code: 'FORBIDDEN', reason } }] });
const entryWith = (session: Record<string, unknown> | null) => ({ entry: { state: 'OPEN', session } as never });

describe('giving the lobby place back', () => {
  it('sends leaveLobby once per entry across every exit, and not for an entry marked left', async () => {
    const send = vi.fn(() => Promise.resolve(true));
    const exits = new LobbyExits(send);
    await exits.leave('lob-1');
    await exits.leaveWithin('lob-1');
    await exits.leave('lob-1');
    exits.markLeft('lob-2');
    await exits.leave('lob-2');
    expect(send.mock.calls).toEqual([['lob-1']]);
  });

  it('stops waiting for an unanswered leave after the close wait', async () => {
    vi.useFakeTimers();
    const exits = new LobbyExits(() => new Promise(() => {}));
    let done = false;
    void exits.leaveWithin('lob-1').then(() => (done = true));
    await vi.advanceTimersByTimeAsync(CLOSE_LEAVE_MS - 1);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(true);
  });

  it('ignores a failed leave', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const exits = new LobbyExits(() => Promise.reject(new Error('offline')));
    await expect(exits.leaveWithin('lob-1')).resolves.toBeUndefined();
  });

  it('posts the raw request as a keep-alive only with a token at hand', () => {
    const fetch = vi.fn(() => Promise.resolve(new Response('{}')));
    expect(sendLeaveKeepAlive('lob-1', { url: '/graphql', headers: () => null, fetch })).toBe(false);
    expect(sendLeaveKeepAlive('lob-1', { url: '/graphql', headers: () => ({ Authorization: 'Bearer t' }), fetch })).toBe(true);
    const [url, init] = fetch.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe('/graphql');
    expect(init).toMatchObject({ method: 'POST', keepalive: true, credentials: 'omit', headers: { Authorization: 'Bearer t', 'Content-Type': 'application/json' } });
    const body = JSON.parse(String(init.body));
    expect(body).toMatchObject({ operationName: 'ClassroomLeaveLobby', variables: { entryId: 'lob-1' } });
    expect(body.query).toContain('leaveLobby(entryId: $entryId)');
  });
});

describe('the lobby re-check', () => {
  it.each<[string, EntryRead, string]>([
    ['no entry', { entry: null }, 'gone'],
    ['a missing answer', { entry: undefined }, 'waiting'],
    ['not in the class', { error: refused('ROOM_FORBIDDEN') }, 'gone'],
    ['link invalid', { error: refused('LINK_INVALID') }, 'gone'],
    ['link revoked', { error: refused('LINK_REVOKED') }, 'gone'],
    ['other session', { error: refused('SCOPE_SESSION_MISMATCH') }, 'gone'],
    ['a network failure', { error: new TypeError('fetch') }, 'waiting'],
    ['locked', entryWith({ roomLocked: true, waitingCount: 1 }), 'closed'],
    ['nobody waiting', entryWith({ roomLocked: false, waitingCount: 0 }), 'closed'],
    ['still waiting', entryWith({ roomLocked: false, waitingCount: 2 }), 'waiting'],
  ])('%s → %s', (_n, read, verdict) => expect(recheckVerdict(read)).toBe(verdict));

  function loop(reads: EntryRead[], asks: Step[], hidden = false) {
    const onGone = vi.fn();
    const onAsked = vi.fn();
    const askAgain = vi.fn((): Promise<Step> => Promise.resolve(asks.shift() ?? { step: 'error', failure: 'network' }));
    const r = new LobbyRecheck({ read: () => Promise.resolve(reads.shift() ?? { entry: undefined }), askAgain, hidden: () => hidden, onGone, onAsked });
    return { r, onGone, onAsked, askAgain };
  }

  it('asks again until a definite answer, then never for this entry', async () => {
    const closed = entryWith({ roomLocked: true, waitingCount: 0 });
    const t = loop([closed, closed, closed, closed], [{ step: 'error', failure: 'network' }, { step: 'error', failure: 'server' }, { step: 'blocked', block: 'ROOM_LOCKED' }]);
    for (let i = 0; i < 4; i++) await t.r.tick();
    expect(t.askAgain).toHaveBeenCalledTimes(3);
    expect(t.onAsked.mock.calls).toEqual([[{ step: 'blocked', block: 'ROOM_LOCKED' }]]);
  });

  it('stops at gone, and skips while hidden or while a read runs', async () => {
    const t = loop([{ entry: null }, { entry: null }], []);
    await t.r.tick();
    await t.r.tick();
    expect(t.onGone).toHaveBeenCalledTimes(1);

    const h = loop([{ entry: null }], [], true);
    await h.r.tick();
    expect(h.onGone).not.toHaveBeenCalled();

    let answer!: (r: EntryRead) => void;
    const read = vi.fn(() => new Promise<EntryRead>((res) => (answer = res)));
    const slow = new LobbyRecheck({ read, askAgain: vi.fn(), hidden: () => false, onGone: vi.fn(), onAsked: vi.fn() });
    const first = slow.tick();
    await slow.tick();
    answer({ entry: undefined });
    await first;
    expect(read).toHaveBeenCalledTimes(1);
  });
});

describe('taking the seat', () => {
  it.each([
    [0, 0, 500],
    [0, 1, 1500],
    [1, 0.5, 2000],
    [2, 0, 2000],
    [2, 1, 6000],
  ])('retry %s with draw %s waits %s ms', (attempt, r, ms) => expect(takeSeatRetryMs(attempt, r)).toBe(ms));

  it('retries a failure three times, then waits', () => {
    const err: Step = { step: 'error', failure: 'network' };
    const kinds = [0, 1, 2, 3].map((a) => seatAction(err, a, 0.5).kind);
    expect(kinds).toEqual(['retry', 'retry', 'retry', 'waiting']);
    expect(TAKE_SEAT_RETRIES).toBe(3);
  });

  it.each<[Step, string]>([
    [{ step: 'flash', banner: { kind: 'info', title: 'x' } }, 'ended'],
    [{ step: 'blocked', block: 'ROOM_LOCKED' }, 'blocked'],
    [{ step: 'lobby', ticket: {} as never }, 'newTicket'],
    [{ step: 'ask', deviceLabel: 'x' }, 'waiting'],
    [{ step: 'deviceRequired' }, 'waiting'],
  ])('%j → %s', (step, kind) => expect(seatAction(step, 0).kind).toBe(kind));

  it('remembers when a student who quit during focus left', () => {
    expect(rejoinedAt({ reason: 'LEFT_FOCUS', requestedAt: 'r', leftAt: 'l' })).toBe('l');
    expect(rejoinedAt({ reason: 'LEFT_FOCUS', requestedAt: 'r', leftAt: null })).toBe('r');
    expect(rejoinedAt({ reason: 'FIRST', requestedAt: 'r', leftAt: null })).toBeNull();
  });
});
