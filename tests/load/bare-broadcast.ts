// The reference for the test school server's fan-out: the least a board
// server can do and still send the same frames. Hello is answered with a
// HelloOk, every op gets the next sequence, an Ack to its sender and one
// OpBroadcast, encoded once, sent to every greeted connection with one
// `ws.send` each; a Heartbeat every second. No checks, no board, no state
// beyond the sequence. The uid comes from the bearer token the way the
// load's seed names its students (seed.load-007 → u-load-007).
// Run: node --import tsx tests/load/bare-broadcast.ts (prints its address)

import { create, fromBinary, toBinary, type MessageInitShape } from '@bufbuild/protobuf';
import { timestampFromMs } from '@bufbuild/protobuf/wkt';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { WebSocketServer, type WebSocket } from 'ws';
import { ClientFrameSchema, ServerFrameSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/sync_pb';

const PROTOCOL = 'moravine.collab.v1';

type Kind = MessageInitShape<typeof ServerFrameSchema>['kind'];
const encode = (kind: Kind) => toBinary(ServerFrameSchema, create(ServerFrameSchema, { kind }));

const greeted = new Set<WebSocket>();
let seq = 0n;

const http = createServer((_req, res) => res.writeHead(404).end());
const wss = new WebSocketServer({
  noServer: true,
  maxPayload: 64 * 1024,
  handleProtocols: (offered) => (offered.has(PROTOCOL) ? PROTOCOL : false),
});

http.on('upgrade', (req, socket, head) => {
  const bearer = (req.headers['sec-websocket-protocol'] ?? '')
    .split(',')
    .map((s) => s.trim())
    .find((p) => p.startsWith('bearer.'));
  const uid = (bearer ?? '').replace(/^bearer\.seed\./, 'u-');
  wss.handleUpgrade(req, socket, head, (ws) => {
    ws.binaryType = 'nodebuffer';
    ws.on('message', (data: Buffer) => {
      const k = fromBinary(ClientFrameSchema, new Uint8Array(data.buffer, data.byteOffset, data.byteLength)).kind;
      if (k.case === 'hello') {
        greeted.add(ws);
        ws.send(encode({ case: 'helloOk', value: { protoVersion: 1, headSeq: seq, canWrite: true, serverNow: timestampFromMs(Date.now()) } }));
      } else if (k.case === 'op') {
        seq += 1n;
        ws.send(encode({ case: 'ack', value: { opId: k.value.opId, seq } }));
        const bytes = encode({ case: 'opBroadcast', value: { seq, op: k.value, uid, serverTs: timestampFromMs(Date.now()) } });
        for (const o of greeted) o.send(bytes);
      } else if (k.case === 'ping') ws.send(encode({ case: 'pong', value: {} }));
    });
    ws.on('close', () => greeted.delete(ws));
    ws.on('error', () => {});
  });
});

setInterval(() => {
  const bytes = encode({ case: 'heartbeat', value: { headSeq: seq, permVersion: 1n } });
  for (const o of greeted) o.send(bytes);
}, 1000);

http.listen(0, '127.0.0.1', () => {
  console.log(`bare broadcast: listening on http://127.0.0.1:${(http.address() as AddressInfo).port}`);
});
process.on('SIGTERM', () => process.exit(0));
