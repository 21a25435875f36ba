// The reference for the room's realtime fan-out: the least a realtime server
// can do and still send the same frames. A connection is taken as soon as it
// offers the realtime protocol; `POST /send` with a text frame sends it to
// every connection with one `ws.send` each. No tokens, no sessions, no
// versions: the bench replays frames the test school server sent.
// Run: node --import tsx tests/load/bare-rt-broadcast.ts (prints its address)

import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { WebSocketServer, type WebSocket } from 'ws';

const PROTOCOL = 'moravine.rt.v1';
const open = new Set<WebSocket>();
const wss = new WebSocketServer({ noServer: true, handleProtocols: (offered) => (offered.has(PROTOCOL) ? PROTOCOL : false) });

const http = createServer((req, res) => {
  if (req.method !== 'POST' || req.url !== '/send') return void res.writeHead(404).end();
  const chunks: Buffer[] = [];
  req.on('data', (c: Buffer) => chunks.push(c));
  req.on('end', () => {
    const frame = Buffer.concat(chunks).toString('utf8');
    for (const ws of open) ws.send(frame);
    res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify({ delivered: open.size }));
  });
});

http.on('upgrade', (req, socket, head) => {
  wss.handleUpgrade(req, socket, head, (ws) => {
    open.add(ws);
    ws.on('message', () => {});
    ws.on('close', () => open.delete(ws));
    ws.on('error', () => {});
  });
});

http.listen(0, '127.0.0.1', () => {
  console.log(`bare realtime broadcast: listening on http://127.0.0.1:${(http.address() as AddressInfo).port}`);
});
process.on('SIGTERM', () => process.exit(0));
