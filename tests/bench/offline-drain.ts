// An offline queue of 1,000 ops drained against the local test school
// server: how long it takes, and the busiest second the server saw (its
// limit is 50 ops a second; more closes the connection 1008).
// Run: npx tsx tests/bench/offline-drain.ts

import { create } from '@bufbuild/protobuf';
import { WebSocket } from 'ws';
import { BoardSync, type SyncSocket } from '@moravine/classroom-kit/board/sync';
import { ObjectType, OpSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { control, testServer } from '../../test-server/src/testing/harness';

const OPS = 1000;
const BOARD = 'brd-lop-toan-12';

const server = await testServer();
const get = async (path: string) => {
  const res = await fetch(`${server.url}/edu/collab/boards/${BOARD}${path}`, { headers: { Authorization: 'Bearer seed.an' } });
  return new Uint8Array(await res.arrayBuffer());
};
const sync = new BoardSync({
  boardId: BOARD,
  url: `${server.url.replace('http', 'ws')}/edu/collab`,
  protocols: () => ['bearer.seed.an', 'moravine.collab.v1'],
  fetchOps: (since, limit) => get(`/ops?since=${since}&limit=${limit}`),
  fetchSnapshot: (page) => get(`/pages/${page}/snapshot`),
  socket: (url, p) => new WebSocket(url, p) as unknown as SyncSocket,
});
for (let i = 0; i < OPS; i++) {
  sync.send(
    create(OpSchema, {
      pageId: 'pg-1',
      kind: { case: 'addObject', value: { object: { id: `o${i}`, type: ObjectType.STROKE, zKey: `z${String(i).padStart(4, '0')}`, props: { color: 'blue', size: 4, points: [10, 10, 5, 5] } } } },
    }),
  );
}
const t0 = performance.now();
sync.start();
await new Promise<void>((resolve) => {
  const check = () => {
    const s = sync.getState();
    if (s.status === 'online' && s.pending === 0) resolve();
  };
  sync.subscribe(check);
});
const ms = performance.now() - t0;
const conns = await control<{ id: number; closed: { code: number } | null }[]>(server, 'connections');
const frames = await control<{ frames: { at: number; frame: { op?: unknown } }[] }>(server, `connections/${conns[0]!.id}`);
const times = frames.frames.filter((f) => f.frame.op).map((f) => f.at);
let busiest = 0;
for (let i = 0, j = 0; i < times.length; i++) {
  while (times[i]! - times[j]! >= 1000) j++;
  busiest = Math.max(busiest, i - j + 1);
}
console.log(`drained ${OPS} ops in ${(ms / 1000).toFixed(1)} s over ${conns.length} connection(s); busiest second at the server: ${busiest} ops; closed: ${conns.map((c) => c.closed?.code ?? 'open').join(', ')}`);
sync.stop();
await server.close();
