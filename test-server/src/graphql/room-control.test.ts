// The teacher's side of a class driven through the control API, as seen by
// a student entering, and the demo school's teacher who admits by herself.

import { describe, expect, it } from 'vitest';
import { JOIN_LOBBY, JOIN_SESSION, LEAVE_SESSION, ROOM_ENTRY } from '../../../src/api';
import type { SchoolServer } from '../server';
import { control, sleep, testServer } from '../testing/harness';
import { RtTestClient } from '../testing/rt-client';
import { useTestServer } from '../testing/use-server';
import { loadSeed } from '../world';
import { gql, ok, seat, SESSION, SUBJECT } from './testing';

const AN = 'seed.an';
let server: SchoolServer;
const sockets: { close(): void }[] = [];
useTestServer((s) => (server = s), {}, () => {
  for (const s of sockets.splice(0)) s.close();
});

const asAn = { token: AN, device: 'dev-an' };
const room = (action: string, body: unknown = {}) => control(server, `room/${SESSION}/${action}`, body);
const entryOf = () => ok(server, ROOM_ENTRY, { subjectId: SUBJECT }, asAn).then((d) => d.roomEntry!);
const lobbyOf = () => ok(server, JOIN_LOBBY, { subjectId: SUBJECT }, asAn).then((d) => d.joinLobby);
const joinOf = (more: Record<string, unknown> = {}) => ok(server, JOIN_SESSION, { subjectId: SUBJECT, ...more }, asAn).then((d) => d.joinClassSession);

describe('teacher control of a class', () => {
  it('admits one entry by entry_id, heard by that sign-in, and the seat is then taken', async () => {
    const rt = await RtTestClient.watching(server.url, AN, SESSION);
    sockets.push(rt);
    const entry = (await lobbyOf()).entry!;
    expect(await room('admit', { entry_id: entry.id })).toEqual({ admitted: [entry.id] });
    expect(await rt.next('admitted')).toMatchObject({ entry_id: entry.id });
    expect((await joinOf()).outcome).toBe('TOKEN');
    const left = await control<{ id: string; status: string }[]>(server, `room/${SESSION}/lobby`);
    expect(left.find((e) => e.id === entry.id)?.status).toBe('USED');
  });

  it('locks silently: the waiting entry sees the lock, a new join is refused', async () => {
    await lobbyOf();
    await room('lock', { locked: true });
    expect((await entryOf()).session).toMatchObject({ roomLocked: true });
    expect((await entryOf()).state).toBe('ROOM_LOCKED');
    expect((await joinOf()).outcome).toBe('ROOM_LOCKED');
    await room('lock', { locked: false });
    expect((await entryOf()).state).toBe('OPEN');
  });

  it('removes a student (told on the channel), and readmits them', async () => {
    const rt = await RtTestClient.watching(server.url, AN, SESSION);
    sockets.push(rt);
    await seat(server, AN, 'dev-an');
    const removal = await room('remove', { accountId: 'u-an' });
    expect(await rt.next('participant.removed')).toMatchObject({ session_id: SESSION });
    expect(removal).toMatchObject({ readmitted: false });
    expect((await entryOf()).state).toBe('REMOVED');
    expect((await lobbyOf()).state).toBe('REMOVED');
    await room('readmit', { accountId: 'u-an' });
    expect((await entryOf()).state).toBe('OPEN');
  });

  it('ends the class: the lobby answers ENDED, the waiting entries expire', async () => {
    const entry = (await lobbyOf()).entry!;
    await room('end');
    expect((await joinOf()).outcome).toBe('ENDED');
    expect((await lobbyOf()).state).toBe('ENDED');
    const lobby = await control<{ id: string; status: string }[]>(server, `room/${SESSION}/lobby`);
    expect(lobby.find((e) => e.id === entry.id)?.status).toBe('EXPIRED');
  });

  it('a star given in class is heard by the class with its student and reason', async () => {
    const rt = await RtTestClient.watching(server.url, AN, SESSION);
    sockets.push(rt);
    await seat(server, AN, 'dev-an');
    const done = await room('stars', { accountId: 'u-an', reason: 'SPOKE_WELL' });
    expect(await rt.next('activity.star.changed')).toMatchObject({ student_id: 'u-an', reason: 'SPOKE_WELL', delta: 1, star_id: (done as { starId: string }).starId });
  });

  it('sets the teacher present and away', async () => {
    expect((await entryOf()).teacherPresent).toBe(false);
    await room('presence', { present: true });
    expect((await entryOf()).teacherPresent).toBe(true);
    await room('presence', { present: false });
    const e = await entryOf();
    expect(e.teacherPresent).toBe(false);
    expect(e.session!.hostLostAt).not.toBeNull();
  });

  it('takes a rejoin only within the pass it is given', async () => {
    const { seated } = await seat(server, AN, 'dev-an');
    await ok(server, LEAVE_SESSION, { sessionId: SESSION }, asAn);
    await control(server, 'room/rejoin-pass', { ms: 0 });
    await control(server, 'clock', { advanceMs: 5 });
    // A new device key, so that only the rejoin token could take it in.
    const other = await gql(server, JOIN_SESSION, { subjectId: SUBJECT, rejoinToken: seated.rejoinToken }, { token: AN, device: 'dev-an-2' });
    expect(other.data?.joinClassSession.outcome).toBe('NEEDS_LOBBY');
    await control(server, 'room/rejoin-pass', { ms: 60_000 });
    const back = await gql(server, JOIN_SESSION, { subjectId: SUBJECT, rejoinToken: seated.rejoinToken }, { token: AN, device: 'dev-an-2' });
    expect(back.data?.joinClassSession.outcome).toBe('TOKEN');
  });

  it('refuses a failed device check where the school requires working devices, on both requests', async () => {
    const seed = loadSeed();
    seed.schools[0]!.requireWorkingDevices = true;
    await control(server, 'reset', { seed });
    const deviceCheck = { mic: 'FAILED', camera: 'PASSED' } as const;
    for (const doc of [JOIN_SESSION, JOIN_LOBBY] as const) {
      const a = await gql(server, doc, { subjectId: SUBJECT, deviceCheck } as never, asAn);
      expect(a.errors![0]!.extensions).toMatchObject({ reason: 'DEVICE_REQUIRED' });
    }
    expect((await entryOf()).requireWorkingDevices).toBe(true);
  });
});

describe('the demo school', () => {
  it('has a teacher who admits a waiting student after a few seconds', async () => {
    const demo = await testServer({ demoTeacher: true });
    try {
      const entry = (await ok(demo, JOIN_LOBBY, { subjectId: SUBJECT }, asAn)).joinLobby.entry!;
      let seatTaken = '';
      for (let i = 0; i < 60 && seatTaken !== 'TOKEN'; i++) {
        await sleep(100);
        seatTaken = (await ok(demo, JOIN_SESSION, { subjectId: SUBJECT }, asAn)).joinClassSession.outcome;
      }
      expect(seatTaken).toBe('TOKEN');
      expect(entry.status).toBe('WAITING');
    } finally {
      await demo.close();
    }
  }, 15_000);
});
