// The blocked screens' asks against the test school: the app's own entry
// attempt and answer handling, with the teacher's actions made through the
// control routes.

import { afterEach, describe, expect, it, vi } from 'vitest';
import { CLASS_SESSION, JOIN_LOBBY, JOIN_SESSION, QUIZ_RUN, SESSION_ACTIVITIES } from '../api';
import type { SchoolServer } from '../../test-server/src/server';
import { control } from '../../test-server/src/testing/harness';
import { useTestServer } from '../../test-server/src/testing/use-server';
import { gql, ok, seat, SESSION, SUBJECT } from '../../test-server/src/graphql/testing';
import { enterOnce, type EnterDeps } from './enter';
import { applyBlockedStep, readUntilAnswered, type BlockedPorts } from './blocked-flow';
import type { RoomBlock } from './lobby/store';
import type { Step } from './entry-steps';

const AN = 'seed.an';
const asAn = { token: AN, device: 'dev-an' };
const names = { subjectName: 'Toán', className: '3A' };
let server: SchoolServer;
useTestServer((s) => (server = s));

const room = <T = unknown,>(action: string, body: unknown = {}) => control<T>(server, `room/${SESSION}/${action}`, body);

/** The entry attempt over plain requests to the test school. */
function deps(): EnterDeps {
  const call = async <T,>(doc: never, variables: Record<string, unknown>): Promise<T> => {
    const a = await gql<T, Record<string, unknown>>(server, doc, variables, asAn);
    if (a.errors?.length) throw Object.assign(new Error(a.errors[0]!.message), { errors: a.errors });
    return a.data as T;
  };
  return {
    capabilities: async () => [],
    rejoinToken: () => null,
    rememberRejoinToken: () => undefined,
    sessionId: () => undefined,
    joinSession: async (v) => (await call<{ joinClassSession: never }>(JOIN_SESSION as never, v)).joinClassSession,
    joinLobby: async (v) => (await call<{ joinLobby: never }>(JOIN_LOBBY as never, v)).joinLobby,
  };
}

/** Records what the blocked screen did to the stores, in order. */
function ports(): BlockedPorts & { log: string[] } {
  const log: string[] = [];
  return {
    log,
    setJoin: () => log.push('join'),
    clearTicketAndBlock: () => log.push('clear ticket+block'),
    ticketForBlock: () => log.push('ticket, clear block'),
    setBlock: (b) => log.push(`block ${b}`),
    clearBlock: () => log.push('clear block'),
    goHome: async () => log.push('home'),
  };
}

async function ask(block: RoomBlock) {
  const step: Step = await enterOnce(deps(), SUBJECT, { switchDevice: false, lobbyIfNeeded: true }, names);
  const p = ports();
  const result = await applyBlockedStep(step, block, p);
  return { result, log: p.log };
}

const sessionRead = () => ok(server, CLASS_SESSION, { id: SESSION }, asAn).then((d) => d.classSession!);

describe('the locked class', () => {
  it('asking while locked reports the class still locked and changes no store', async () => {
    await room('lock', { locked: true });
    expect(await ask('ROOM_LOCKED')).toEqual({ result: 'stillLocked', log: [] });
  });

  it('once the lock is lifted the session reads unlocked and asking puts the student in the lobby in one update', async () => {
    await room('lock', { locked: true });
    expect((await sessionRead()).roomLocked).toBe(true);
    await room('lock', { locked: false });
    expect((await sessionRead()).roomLocked).toBe(false);
    expect(await ask('ROOM_LOCKED')).toEqual({ result: 'lobby', log: ['ticket, clear block'] });
  });

  it('the class ended while locked: the session reads ENDED and an ask goes home before the block is cleared', async () => {
    await room('lock', { locked: true });
    await room('end', { reason: 'TEACHER' });
    expect((await sessionRead()).status).toBe('ENDED');
    expect(await ask('ROOM_LOCKED')).toEqual({ result: 'home', log: ['home', 'clear block'] });
  });
});

describe('removed by the teacher', () => {
  it('readmitted: the session says so, and rejoining within the pass seats the student, join stored before the block goes', async () => {
    await seat(server, AN, 'dev-an');
    await room('remove', { accountId: 'u-an' });
    expect((await sessionRead()).myRemoval).toMatchObject({ readmitted: false });
    await room('readmit', { accountId: 'u-an' });
    expect((await sessionRead()).myRemoval).toMatchObject({ readmitted: true });
    // The pass beats the lock the teacher may have set meanwhile.
    await room('lock', { locked: true });
    expect(await ask('REMOVED')).toEqual({ result: 'class', log: ['join', 'clear ticket+block'] });
  });

  it('after the two-minute pass the rejoin is refused as REMOVED: expired, nothing cleared', async () => {
    await seat(server, AN, 'dev-an');
    await room('remove', { accountId: 'u-an' });
    await room('readmit', { accountId: 'u-an' });
    await control(server, 'clock', { advanceMs: 121_000 });
    expect(await ask('REMOVED')).toEqual({ result: 'expired', log: [] });
  });

  it.each([
    ['a dropped connection', 'steps', { operation: 'ClassroomJoinSession', steps: ['drop'] }],
    ['a server failure', 'join', { steps: ['error'] }],
  ])('%s is a failure to retry, never the expired text', async (_name, how, body) => {
    await seat(server, AN, 'dev-an');
    await room('remove', { accountId: 'u-an' });
    await room('readmit', { accountId: 'u-an' });
    if (how === 'steps') await control(server, 'focus/steps', body);
    else await control(server, 'room/join-script', body);
    expect(await ask('REMOVED')).toEqual({ result: 'failed', log: [] });
    // The retry then gets in.
    expect((await ask('REMOVED')).result).toBe('class');
  });
});

describe('the scripted join and the class activities', () => {
  it('answers each attempt by its step, then for real', async () => {
    await control(server, 'room/join-script', { steps: ['NEEDS_LOBBY', 'OTHER_DEVICE_IN_ROOM', 'ROOM_LOCKED', 'delay:20'] });
    const outcome = async () => (await ok(server, JOIN_SESSION, { subjectId: SUBJECT }, asAn)).joinClassSession.outcome;
    expect([await outcome(), await outcome(), await outcome(), await outcome(), await outcome()]).toEqual([
      'NEEDS_LOBBY',
      'OTHER_DEVICE_IN_ROOM',
      'ROOM_LOCKED',
      'NEEDS_LOBBY',
      'NEEDS_LOBBY',
    ]);
  });

  it('refuses an unknown step', async () => {
    await expect(control(server, 'room/join-script', { steps: ['TOKEN?'] })).rejects.toThrow();
  });

  it('gives the stars and the quiz run the ended page reads', async () => {
    await room('stars', { accountId: 'u-an', reason: 'SPOKE_WELL' });
    await room('stars', { accountId: 'u-an', reason: 'HELPED_PEER' });
    const { quizRunId } = await room<{ quizRunId: string }>('quiz', { title: 'Phép nhân', items: 4, submitted: { 'u-an': 3 } });
    const act = (await ok(server, SESSION_ACTIVITIES, { id: SESSION }, asAn)).classSession!.activities;
    expect(act.stars).toMatchObject({ visibility: 'ALL', myCount: 2 });
    expect(act.stars.mine.map((s) => s.reason)).toEqual(['SPOKE_WELL', 'HELPED_PEER']);
    expect(act.quizRun).toMatchObject({ id: quizRunId, quizTitle: 'Phép nhân', mySubmitted: true });
    const q = (await ok(server, QUIZ_RUN, { quizRunId }, asAn)).quizRun!;
    expect([q.myCorrect, q.items.length]).toEqual([3, 4]);
  });
});

describe('the first room-entry read of a blocked screen', () => {
  afterEach(() => vi.useRealTimers());

  it('is tried again on the jittered 4 s pace until it answers, then stops', async () => {
    vi.useFakeTimers({ now: 0 });
    const at: number[] = [];
    const answers = [Promise.reject(new Error('offline')), Promise.resolve(null), Promise.resolve({ state: 'ROOM_LOCKED' })];
    const got: unknown[] = [];
    readUntilAnswered(() => (at.push(Date.now()), answers[at.length - 1]!), (v) => got.push(v), { random: () => 0 });
    await vi.advanceTimersByTimeAsync(20_000);
    expect([at, got]).toEqual([[0, 2_000, 4_000], [{ state: 'ROOM_LOCKED' }]]);
  });

  it('stops when the screen goes', async () => {
    vi.useFakeTimers({ now: 0 });
    let reads = 0;
    const cancel = readUntilAnswered(() => (reads++, Promise.reject(new Error('x'))), () => undefined, { random: () => 0.5 });
    await vi.advanceTimersByTimeAsync(5_000);
    cancel();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(reads).toBe(2);
  });
});
