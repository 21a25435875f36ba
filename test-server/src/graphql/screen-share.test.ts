// The share slot as a student's device meets it: what the school refuses,
// the realtime pairs of a take-over, the teacher's stops and the stage.

import { describe, expect, it } from 'vitest';
import { START_SCREEN_SHARE, STOP_SCREEN_SHARE } from '../../../src/api';
import type { SchoolServer } from '../server';
import { control } from '../testing/harness';
import { RtTestClient } from '../testing/rt-client';
import { useTestServerWithSockets } from '../testing/use-server';
import { AN, asAn, asBinh, BINH, gql, ok, seat, SESSION } from './testing';

let server: SchoolServer;
const sockets = useTestServerWithSockets((s) => (server = s));

const room = (action: string, body: unknown = {}) => control<Record<string, unknown>>(server, `room/${SESSION}/${action}`, body);
const watch = async (token: string) => {
  const c = await RtTestClient.watching(server.url, token, SESSION);
  sockets.push(c);
  return c;
};
const startAs = (caller: typeof asAn) => gql(server, START_SCREEN_SHARE, { sessionId: SESSION }, caller);
const errorOf = async (a: ReturnType<typeof startAs>) => (await a).errors?.[0]?.extensions ?? {};

describe('starting a share', () => {
  it.each<[string, () => Promise<unknown>, Record<string, unknown>]>([
    ['sharing not allowed', async () => {}, { code: 'SHARE_NOT_ALLOWED' }],
    ['a classmate holds the slot', async () => {
      await room('share-allow', { allowed: true });
      await ok(server, START_SCREEN_SHARE, { sessionId: SESSION }, asBinh);
    }, { code: 'SHARE_BUSY', sharerIsStudent: true, sharerGivenName: 'Bình', sharerName: 'Trần Thị Bình' }],
    ['the teacher holds the slot', async () => {
      await room('share-allow', { allowed: true });
      await room('share-take', {});
    }, { code: 'SHARE_BUSY', sharerIsStudent: false }],
  ])('refused: %s', async (_n, before, want) => {
    await seat(server, AN, 'dev-an');
    await seat(server, BINH, 'dev-binh');
    await before();
    expect(await errorOf(startAs(asAn))).toMatchObject(want);
  });

  it('refuses a student who is not in the room', async () => {
    await room('share-allow', { allowed: true });
    expect(await errorOf(startAs(asAn))).toMatchObject({ code: 'FORBIDDEN', reason: 'NOT_IN_ROOM' });
  });

  it('takes the slot, tells the class with the slot’s version, and a stop of an ended share is stale', async () => {
    await seat(server, AN, 'dev-an');
    await room('share-allow', { allowed: true });
    const rt = await watch(AN);
    const s = (await ok(server, START_SCREEN_SHARE, { sessionId: SESSION }, asAn)).startScreenShare;
    expect(s.screenShare).toMatchObject({ person: { id: 'u-an' }, role: 'STUDENT' });
    expect(s.shareVersion).toBe(1);
    const shareId = s.screenShare!.shareId;
    expect(await rt.next('screenshare.changed')).toMatchObject({ share_id: shareId, sharer_account_id: 'u-an', state: 'STARTED', share_version: 1 });
    // Asking again while it is theirs answers the same share.
    expect((await ok(server, START_SCREEN_SHARE, { sessionId: SESSION }, asAn)).startScreenShare.screenShare?.shareId).toBe(shareId);
    const stopped = (await ok(server, STOP_SCREEN_SHARE, { sessionId: SESSION, shareId }, asAn)).stopScreenShare;
    expect([stopped.screenShare, stopped.shareVersion]).toEqual([null, 2]);
    expect(await rt.next('screenshare.changed')).toMatchObject({ share_id: shareId, state: 'STOPPED', reason: 'STOPPED_BY_SELF', share_version: 2 });
    expect((await gql(server, STOP_SCREEN_SHARE, { sessionId: SESSION, shareId }, asAn)).errors?.[0]?.extensions).toMatchObject({ code: 'SHARE_STALE' });
  });
});

describe('the teacher ends or takes the share', () => {
  it.each<[string, string, Record<string, unknown>, Array<Record<string, unknown>>]>([
    ['takes it over', 'share-take', {}, [{ state: 'STOPPED', reason: 'TAKEN_OVER', share_version: 2 }, { state: 'STARTED', sharer_account_id: 'u-gv-lan', share_version: 3 }]],
    ['takes it over, the STOPPED lost', 'share-take', { only: 'started' }, [{ state: 'STARTED', sharer_account_id: 'u-gv-lan', share_version: 3 }]],
    ['stops it', 'share-stop', {}, [{ state: 'STOPPED', reason: 'STOPPED_BY_TEACHER', share_version: 2 }]],
    ['ends it', 'share-stop', { reason: 'ENDED' }, [{ state: 'STOPPED', reason: 'ENDED', share_version: 2 }]],
    ['turns sharing off', 'share-allow', { allowed: false }, [{ state: 'STOPPED', reason: 'PERMISSION_OFF', share_version: 2 }]],
  ])('%s', async (_n, action, body, want) => {
    await seat(server, AN, 'dev-an');
    await room('share-allow', { allowed: true });
    const rt = await watch(AN);
    await ok(server, START_SCREEN_SHARE, { sessionId: SESSION }, asAn);
    await rt.next('screenshare.changed');
    await room(action, body);
    for (const w of want) expect(await rt.next('screenshare.changed')).toMatchObject(w);
    const st = await room('share-slot');
    expect(st.shareVersion).toBe(want.at(-1)!.share_version);
  });

  it('stages the share on the class board and takes it off again when it ends', async () => {
    await seat(server, AN, 'dev-an');
    await room('share-allow', { allowed: true });
    const s = (await ok(server, START_SCREEN_SHARE, { sessionId: SESSION }, asAn)).startScreenShare;
    await room('share-stage', { on: true });
    const board = server.world.boards.get(server.world.sessions.get(SESSION)!.classBoardId)!;
    expect(board.stage).toMatchObject({ shareId: s.screenShare!.shareId, shareUid: 'u-an' });
    await room('share-stop', {});
    expect(board.stage?.shareId ?? '').toBe('');
  });
});
