import { describe, expect, it } from 'vitest';
import { applyCheckStep, applySeatStep, leaveLobbyThenHome, lobbyGone, type CheckPorts, type SeatPorts } from './entry-effects';
import type { Step } from './entry-steps';
import type { LobbyTicket } from './lobby/store';

const join = { connection: { url: 'ws://m', token: 't' }, session: {} as never, room: { kind: 'MAIN' as const } };
const ticket = (reason = 'FIRST', leftAt: string | null = null): LobbyTicket => ({ entry: { id: 'lob-1', reason, requestedAt: 'req', leftAt } as never, session: {} as never });

/** Ports that write down what was called, in order. */
function recorder(): { calls: string[]; ports: CheckPorts & SeatPorts } {
  const calls: string[] = [];
  const rec = (name: string) => (arg?: unknown) => void calls.push(arg === undefined ? name : `${name}:${typeof arg === 'object' ? JSON.stringify(arg) : String(arg)}`);
  const ports = new Proxy({} as CheckPorts & SeatPorts, {
    get: (_t, key: string) => (key === 'retryAfter' ? (ms: number, attempt: number) => calls.push(`retryAfter:${ms}:${attempt}`) : rec(key)),
  });
  return { calls, ports };
}

describe('the device check applies a step', () => {
  it.each<[string, Step, string[]]>([
    ['room', { step: 'room', join, rejoinToken: null }, ['clearTicket', 'clearBlock', `setJoin:${JSON.stringify(join)}`, 'closeQuestion', 'openRoom']],
    ['locked', { step: 'blocked', block: 'ROOM_LOCKED' }, ['clearJoin', 'clearTicket', 'setBlock:ROOM_LOCKED', 'openRoom']],
    ['removed', { step: 'blocked', block: 'REMOVED' }, ['clearJoin', 'clearTicket', 'setBlock:REMOVED', 'openRoom']],
    ['lobby', { step: 'lobby', ticket: ticket() }, ['clearJoin', `setTicket:${JSON.stringify(ticket())}`, 'openRoom']],
    ['ask', { step: 'ask', deviceLabel: 'iPad' }, ['ask:iPad']],
    ['flash', { step: 'flash', banner: { kind: 'info', title: 'x' } }, ['goHome:{"kind":"info","title":"x"}']],
    ['devices required', { step: 'deviceRequired' }, ['closeQuestion', 'forceDevices']],
    ['network error', { step: 'error', failure: 'network' }, ['showJoinError:network']],
    ['server error', { step: 'error', failure: 'server' }, ['showJoinError:server']],
  ])('%s', (_n, step, expected) => {
    const r = recorder();
    applyCheckStep(step, r.ports);
    expect(r.calls).toEqual(expected);
  });
});

describe('the lobby applies a seat-taking answer', () => {
  it.each<[string, Step, number, LobbyTicket, string[]]>([
    ['room', { step: 'room', join, rejoinToken: null }, 0, ticket(), ['clearTicket', `setJoin:${JSON.stringify(join)}`, 'setPhase:waiting', 'rereadSession']],
    ['room after quitting during focus', { step: 'room', join, rejoinToken: null }, 0, ticket('LEFT_FOCUS', 'left'), ['rememberRejoinedAt:left', 'clearTicket', `setJoin:${JSON.stringify(join)}`, 'setPhase:waiting', 'rereadSession']],
    ['ended', { step: 'flash', banner: { kind: 'info', title: 'x' } }, 0, ticket(), ['setNotice:{"kind":"ended","home":true}']],
    ['locked', { step: 'blocked', block: 'ROOM_LOCKED' }, 0, ticket(), ['clearTicket', 'setBlock:ROOM_LOCKED']],
    ['admission expired', { step: 'lobby', ticket: ticket() }, 0, ticket(), [`setTicket:${JSON.stringify(ticket())}`, 'setPhase:waiting']],
    ['first failure', { step: 'error', failure: 'network' }, 0, ticket(), ['retryAfter:1000:1']],
    ['third failure', { step: 'error', failure: 'server' }, 2, ticket(), ['retryAfter:4000:3']],
    ['fourth failure: the retry band', { step: 'error', failure: 'server' }, 3, ticket(), ['setPhase:waiting', 'seatFailed']],
    ['ask', { step: 'ask', deviceLabel: 'x' }, 0, ticket(), ['setPhase:waiting']],
  ])('%s', (_n, step, attempt, t, expected) => {
    const r = recorder();
    applySeatStep(step, attempt, t, r.ports, 0.5);
    expect(r.calls).toEqual(expected);
  });
});

describe('leaving goes home first and clears after', () => {
  it('on purpose: leave is awaited, then home, then the ticket', async () => {
    const calls: string[] = [];
    let sent!: () => void;
    const done = leaveLobbyThenHome(() => new Promise<void>((r) => (sent = () => (calls.push('left'), r()))), () => calls.push('home'), () => calls.push('clear'));
    await Promise.resolve();
    expect(calls).toEqual([]);
    sent();
    await done;
    expect(calls).toEqual(['left', 'home', 'clear']);
  });

  it('when gone: marked left (nothing sent), home, and the ticket only once home is reached', async () => {
    const calls: string[] = [];
    let arrive!: () => void;
    const done = lobbyGone(() => calls.push('markLeft'), () => new Promise<void>((r) => (arrive = () => (calls.push('home'), r()))), () => calls.push('clear'));
    await Promise.resolve();
    expect(calls).toEqual(['markLeft']);
    arrive();
    await done;
    expect(calls).toEqual(['markLeft', 'home', 'clear']);
  });

  it('on purpose: the ticket waits for the navigation home', async () => {
    const calls: string[] = [];
    let arrive!: () => void;
    const done = leaveLobbyThenHome(() => Promise.resolve(), () => new Promise<void>((r) => (arrive = () => (calls.push('home'), r()))), () => calls.push('clear'));
    await Promise.resolve();
    await Promise.resolve();
    expect(calls).toEqual([]);
    arrive();
    await done;
    expect(calls).toEqual(['home', 'clear']);
  });
});
