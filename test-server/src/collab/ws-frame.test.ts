import { createServer, type Server } from 'node:http';
import type { AddressInfo, Socket } from 'node:net';
import { afterEach, describe, expect, it } from 'vitest';
import { createRequire } from 'node:module';
import { WebSocket, WebSocketServer } from 'ws';
import { Outbox, SendBatcher } from './send-batch';
import { binaryFrame } from './ws-frame';

// ws's own framing, which its types do not declare.
const { Sender } = createRequire(import.meta.url)('ws') as {
  Sender: { frame(data: Buffer, o: { fin: boolean; rsv1: boolean; opcode: number; mask: boolean; readOnly: boolean }): Buffer[] };
};

const SIZES = [0, 1, 125, 126, 127, 65_535, 65_536, 70_000];
const payload = (n: number, tag: number) => Uint8Array.from({ length: n }, (_, i) => (i * 7 + tag) & 0xff);

describe('a whole binary frame', () => {
  it.each(SIZES)('of %i payload bytes is what ws would put on the wire', (n) => {
    const p = payload(n, 1);
    const theirs = Buffer.concat(Sender.frame(Buffer.from(p), { fin: true, rsv1: false, opcode: 2, mask: false, readOnly: false }));
    expect(binaryFrame(p).equals(theirs)).toBe(true);
  });
});

const servers: Server[] = [];
afterEach(async () => {
  for (const s of servers.splice(0)) await new Promise((r) => s.close(r));
});

/** A ws server on a free port whose one connection sends through a batcher, and a client that records what it gets. */
async function pair(later: ConstructorParameters<typeof SendBatcher>[0]) {
  const http = createServer();
  servers.push(http);
  const wss = new WebSocketServer({ noServer: true });
  const side = new Promise<{ ws: WebSocket; out: Outbox }>((ok) => {
    http.on('upgrade', (req, socket, head) =>
      wss.handleUpgrade(req, socket, head, (ws) => ok({ ws, out: new Outbox(ws, socket as Socket, ws.extensions ? null : (socket as Socket)) })),
    );
  });
  await new Promise<void>((r) => http.listen(0, '127.0.0.1', r));
  const client = new WebSocket(`ws://127.0.0.1:${(http.address() as AddressInfo).port}`);
  client.binaryType = 'nodebuffer';
  const got: Buffer[] = [];
  const closed = new Promise<number>((r) => client.on('close', (code) => r(code)));
  client.on('message', (d: Buffer) => got.push(d));
  const server = await side;
  return { ...server, batcher: new SendBatcher(later), got, closed };
}

describe('frames written whole to the socket', () => {
  it.each<[string, ConstructorParameters<typeof SendBatcher>[0]]>([
    ['gathered over a turn', undefined],
    ['each written at once', null],
  ])('%s reach a ws client intact and in order, before the close that follows them', async (_name, later) => {
    const { ws, out, batcher, got, closed } = await pair(later);
    expect(out.raw).not.toBeNull();
    const sent = SIZES.map((n, i) => payload(n, i));
    // One frame built here and shared, as a broadcast's is; the others framed by the batcher.
    const shared = binaryFrame(sent[0]!);
    batcher.send(out, sent[0]!, () => shared);
    for (const p of sent.slice(1)) batcher.send(out, p);
    batcher.flush(out);
    ws.close(4401, 'session revoked');
    expect(await closed).toBe(4401);
    expect(got.map((b) => new Uint8Array(b))).toEqual(sent);
  });
});
