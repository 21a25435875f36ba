import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { WebSocket } from 'ws';
import { startSchoolServer, type SchoolServer } from '../server';

let server: SchoolServer;
beforeAll(async () => {
  server = await startSchoolServer({ port: 0, testMode: true });
});
afterAll(() => server.close());

const send = (body: unknown) => fetch(`${server.url}/__test/media/send`, { method: 'POST', body: JSON.stringify(body) });

// A page's fake room: answers every command with what it got.
async function page(token: string, answer = (cmd: { op: string }) => ({ ok: true, result: { did: cmd.op, token } })) {
  const ws = new WebSocket(`${server.url.replace('http', 'ws')}/__test/media?token=${token}`);
  ws.on('message', (data) => {
    const { id, cmd } = JSON.parse(String(data)) as { id: number; cmd: { op: string } };
    ws.send(JSON.stringify({ id, ...answer(cmd) }));
  });
  await new Promise((ok, fail) => ws.once('open', ok).once('error', fail));
  return ws;
}

describe('the media control', () => {
  it('runs a command in the rooms of a token and gives their answers', async () => {
    const a = await page('ta');
    const b = await page('tb');
    const res = await send({ token: 'tb', cmd: { op: 'join', identity: 'teacher' } });
    expect(res.status).toBe(200);
    expect(await res.json()).toEqual([{ did: 'join', token: 'tb' }]);
    expect((await (await send({ cmd: { op: 'state' } })).json()) as unknown[]).toHaveLength(2);
    a.close();
    b.close();
  });

  it('reports a refused command, an unknown token and a malformed one', async () => {
    const a = await page('tc', () => ({ ok: false, error: 'no such command' }) as never);
    expect((await send({ token: 'tc', cmd: { op: 'x' } })).status).toBe(422);
    expect((await send({ token: 'nobody', cmd: { op: 'x' } })).status).toBe(409);
    expect((await send({ token: 'tc', cmd: 'x' })).status).toBe(400);
    a.close();
  });

  it('refuses new rooms when told to', async () => {
    await fetch(`${server.url}/__test/media/refuse`, { method: 'POST', body: JSON.stringify({ on: true }) });
    await expect(page('td')).rejects.toThrow();
    await fetch(`${server.url}/__test/media/refuse`, { method: 'POST', body: JSON.stringify({ on: false }) });
    (await page('td')).close();
  });
});

describe('the class scripted into the media room', () => {
  it('a school account joins under its school name and speaks; an unknown one is refused', async () => {
    const got: unknown[] = [];
    const a = await page('tp', (cmd) => (got.push(cmd), { ok: true, result: null }) as never);
    const people = (body: unknown) => fetch(`${server.url}/__test/media/people`, { method: 'POST', body: JSON.stringify(body) });
    expect((await people({ token: 'tp', op: 'join', accountId: 'u-gv-lan', camera: false })).status).toBe(200);
    expect((await people({ token: 'tp', op: 'speak', accountId: 'u-gv-lan' })).status).toBe(200);
    expect(got).toEqual([
      { op: 'join', identity: 'u-gv-lan', name: 'Nguyễn Thị Lan', camera: false, mic: true },
      { op: 'speakers', identities: ['u-gv-lan'] },
    ]);
    expect((await people({ token: 'tp', op: 'join', accountId: 'u-nobody' })).status).toBe(404);
    a.close();
  });
});
