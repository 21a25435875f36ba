// The test school's side of the pages after a class: a hung join that the
// client cuts off, a device superseded on command, each end reason, and who
// sees which stars.

import { describe, expect, it } from 'vitest';
import { print } from 'graphql';
import { CLASS_SESSION, JOIN_SESSION, SESSION_ACTIVITIES } from '../../../src/api';
import type { SchoolServer } from '../server';
import { control } from '../testing/harness';
import { RtTestClient } from '../testing/rt-client';
import { useTestServer } from '../testing/use-server';
import { ok, seat, SESSION, SUBJECT } from './testing';

const AN = 'seed.an';
const asAn = { token: AN, device: 'dev-an' };
let server: SchoolServer;
const sockets: { close(): void }[] = [];
useTestServer((s) => (server = s), {}, () => {
  for (const s of sockets.splice(0)) s.close();
});

const room = <T = unknown,>(action: string, body: unknown = {}) => control<T>(server, `room/${SESSION}/${action}`, body);

describe('the scripted join', () => {
  it('hangs until the client gives up; the next attempt answers', async () => {
    await control(server, 'room/join-script', { steps: ['hang'] });
    const body = JSON.stringify({ query: print(JOIN_SESSION), variables: { subjectId: SUBJECT }, operationName: 'ClassroomJoinSession' });
    const ask = () =>
      fetch(`${server.url}/edu/graphql`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${AN}`, 'X-Moravine-Device': 'dev-an' },
        body,
        signal: AbortSignal.timeout(300),
      });
    await expect(ask()).rejects.toThrow();
    expect(((await (await ask()).json()) as { data: { joinClassSession: { outcome: string } } }).data.joinClassSession.outcome).toBe('NEEDS_LOBBY');
  });

  it('scripts only the named account', async () => {
    await control(server, 'room/join-script', { uid: 'u-binh', steps: ['ENDED'] });
    expect((await ok(server, JOIN_SESSION, { subjectId: SUBJECT }, asAn)).joinClassSession.outcome).toBe('NEEDS_LOBBY');
  });
});

describe('ending and superseding on command', () => {
  it.each(['TEACHER', 'AUTO', 'NEXT_SESSION'])('ends with reason %s, told on the channel', async (reason) => {
    const rt = await RtTestClient.watching(server.url, AN, SESSION);
    sockets.push(rt);
    expect(await room('end', { reason })).toEqual({ status: 'ENDED', reason });
    expect(await rt.next('session.ended')).toMatchObject({ reason });
    expect((await ok(server, CLASS_SESSION, { id: SESSION }, asAn)).classSession).toMatchObject({ status: 'ENDED', endedReason: reason });
  });

  it('refuses an unknown end reason', async () => {
    await expect(room('end', { reason: 'BORED' })).rejects.toThrow(/reason/);
  });

  it('supersedes the device in class: it hears the new label and loses the seat', async () => {
    await seat(server, AN, 'dev-an');
    const rt = await RtTestClient.watching(server.url, AN, SESSION);
    sockets.push(rt);
    await room('supersede', { accountId: 'u-an', deviceLabel: 'iPad của An' });
    expect(await rt.next('device.superseded')).toMatchObject({ device_label: 'iPad của An' });
    await expect(room('supersede', { accountId: 'u-an' })).rejects.toThrow(/409/);
  });
});

describe('stars by visibility', () => {
  it.each([
    ['ALL', 1, 2],
    ['SELF', 1, 0],
    ['OFF', 1, 0],
  ])('%s: my count %d, counts of others %d', async (visibility, mine, others) => {
    await room('stars', { accountId: 'u-an', reason: 'IMPROVED' });
    await room('stars', { accountId: 'u-binh', reason: 'DID_WELL', visibility });
    const stars = (await ok(server, SESSION_ACTIVITIES, { id: SESSION }, asAn)).classSession!.activities.stars;
    expect([stars.visibility, stars.myCount, stars.counts.length]).toEqual([visibility, mine, others]);
  });

  it('refuses a star reason that does not exist', async () => {
    await expect(room('stars', { accountId: 'u-an', reason: 'CUTE' })).rejects.toThrow(/reason/);
  });
});
