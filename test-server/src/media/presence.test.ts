// The class scripted into the media room is the school's class too: a
// teacher or classmate joining the room of a student's token comes into the
// class (GraphQL and realtime), leaving takes them out; someone not of the
// class is refused before the media room hears of it.

import { describe, expect, it } from 'vitest';
import { WebSocket } from 'ws';
import { ROOM_ENTRY } from '../../../src/api';
import type { SchoolServer } from '../server';
import { ok, seat, SESSION, SUBJECT, TEACHER } from '../graphql/testing';
import { RtTestClient } from '../testing/rt-client';
import { useTestServer } from '../testing/use-server';

const AN = 'seed.an';
let server: SchoolServer;
const closing: { close(): void }[] = [];
useTestServer((s) => (server = s), {}, () => {
  for (const s of closing.splice(0)) s.close();
});

/** A page's fake room on the student's room token, recording each command it runs. */
async function roomOf(token: string) {
  const got: { op: string }[] = [];
  const ws = new WebSocket(`${server.url.replace('http', 'ws')}/__test/media?token=${encodeURIComponent(token)}`);
  ws.on('message', (data) => {
    const { id, cmd } = JSON.parse(String(data)) as { id: number; cmd: { op: string } };
    got.push(cmd);
    ws.send(JSON.stringify({ id, ok: true, result: null }));
  });
  await new Promise((done, fail) => ws.once('open', done).once('error', fail));
  closing.push(ws);
  return got;
}

const people = (body: Record<string, unknown>) => fetch(`${server.url}/__test/media/people`, { method: 'POST', body: JSON.stringify(body) });
const teacherPresent = async () => (await ok(server, ROOM_ENTRY, { subjectId: SUBJECT }, { token: AN, device: 'dev-an' })).roomEntry!.teacherPresent;

describe('people joining the media room join the class', () => {
  it('the teacher comes and goes in step, with the notices; a classmate too; an outsider is refused', async () => {
    const { seated } = await seat(server, AN, 'dev-an');
    const token = seated.token!.token;
    const got = await roomOf(token);
    // The student hears of the session; the roster notices are the staff's.
    const rt = await RtTestClient.watching(server.url, AN, SESSION);
    const staff = await RtTestClient.watching(server.url, TEACHER, SESSION);
    closing.push(rt, staff);
    expect(await teacherPresent()).toBe(false);

    expect((await people({ token, op: 'join', accountId: 'u-gv-lan' })).status).toBe(200);
    expect(await teacherPresent()).toBe(true);
    await rt.next('session.changed');
    await staff.next('roster.changed');
    expect(got.at(-1)).toMatchObject({ op: 'join', identity: 'u-gv-lan' });

    expect((await people({ token, op: 'join', accountId: 'u-binh' })).status).toBe(200);
    await staff.next('roster.changed');

    expect((await people({ token, op: 'leave', accountId: 'u-gv-lan' })).status).toBe(200);
    expect(await teacherPresent()).toBe(false);
    await rt.next('session.changed');
    await staff.next('roster.changed');
    expect(got.at(-1)).toMatchObject({ op: 'leave', identity: 'u-gv-lan' });
    expect(rt.all('roster.changed')).toEqual([]);

    // An account of the school that is not of this class: refused as the school would, the room untouched.
    const before = got.length;
    const refused = await people({ token, op: 'join', accountId: 'u-giang' });
    expect(refused.status).toBe(403);
    expect(await refused.json()).toMatchObject({ code: 'FORBIDDEN', reason: 'NOT_IN_CLASS' });
    expect(got.length).toBe(before);
  });
});
