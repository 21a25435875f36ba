// A classmate whose connection stops reading: the others keep getting every
// op at once and in order, and once what waits for the stalled one passes
// the send-queue limit it alone is closed 1013.

import type { MessageInitShape } from '@bufbuild/protobuf';
import { expect, it } from 'vitest';
import { ObjectType, type OpSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import type { SchoolServer } from '../server';
import { CollabClient } from '../testing/collab-client';
import { useTestServer } from '../testing/use-server';

const CLASS = 'brd-lop-toan-12';
const QUEUE_MAX = 256 * 1024;

let server: SchoolServer;
const open: CollabClient[] = [];
useTestServer((s) => (server = s), { hub: { sendQueueMax: QUEUE_MAX, opRate: 100_000 } }, () => {
  for (const c of open.splice(0)) c.close();
});

async function greet(token: string) {
  const { client } = await CollabClient.greeted(server.url, token, CLASS);
  open.push(client);
  return client;
}

/** A long brush stroke, about 10 KB on the wire. */
function bigStroke(n: number): MessageInitShape<typeof OpSchema> {
  const points = Array.from({ length: 4000 }, (_, i) => ((i * 37 + n) % 200) - 100);
  return {
    pageId: 'pg-1',
    kind: {
      case: 'addObject',
      value: { object: { id: `big-${n}`, type: ObjectType.STROKE, zKey: `z${String(n).padStart(6, '0')}`, props: { color: 'blue', size: 4, brush: 2, points, ink: new Uint8Array(2000).fill(9) } } },
    },
  };
}

it('keeps the others whole and on time while one reader stalls, and closes only the stalled one once its queue is full', async () => {
  const an = await greet('seed.an');
  const binh = await greet('seed.binh');
  const chi = await greet('seed.chi');
  chi.ws.pause();
  const chiOnServer = () => server.hub.connections().find((c) => c.account?.id === 'u-chi' && c.board?.id === CLASS)!;
  const seqs: bigint[] = [];
  let sent = 0;
  // The kernel's buffers take the first megabytes; after them the server's own queue fills.
  while (!chiOnServer().closed) {
    expect(sent, 'the stalled reader was never closed').toBeLessThan(4000);
    for (let i = 0; i < 25; i++) an.op(bigStroke(sent++));
    for (let i = 0; i < 25; i++) {
      await an.next('ack');
      seqs.push((await binh.next('opBroadcast')).seq);
    }
    an.frames.splice(0);
  }
  expect(chiOnServer().closed).toMatchObject({ code: 1013, reason: 'send queue overflow', by: 'server' });
  expect(seqs).toEqual(Array.from({ length: sent }, (_, i) => BigInt(i + 1)));
  // Bình is still open and still served.
  an.op(bigStroke(sent++));
  expect((await binh.next('opBroadcast')).seq).toBe(BigInt(sent));
  // Once Chi reads again, what was written reaches it in order, then the close.
  chi.ws.resume();
  expect((await chi.whenClosed(30_000)).code).toBe(1013);
  const got = chi.all('opBroadcast').map((b) => b.seq);
  expect(got.length).toBeGreaterThan(0);
  expect(got).toEqual(Array.from({ length: got.length }, (_, i) => BigInt(i + 1)));
}, 120_000);
