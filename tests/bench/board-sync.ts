// Catch-up of a long outage: 10,000 missed ops over 20 pages fetched in
// pages of 500, decoded, ordered and applied to the pages. The answers are
// encoded once beforehand and the socket is a fake: the figure is the
// client's own work.
// Run: npx tsx tests/bench/board-sync.ts

import { create, toBinary } from '@bufbuild/protobuf';
import { GetOpsResponseSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/collab_pb';
import { ObjectType, OpSchema, type Op } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { applyToPage, newPage, type PageState } from '@moravine/classroom-kit/board/model';
import { BoardSync } from '@moravine/classroom-kit/board/sync';
import { socketFactory } from '@moravine/classroom-kit/board/sync/fake-socket';
import { harness, printTable, timeAsync } from './measure';

const MISSED = 10_000;
const PAGES = 20;

// A 40-point stroke per op, spread over the pages.
const log: Op[] = [];
for (let i = 0; i < MISSED; i++) {
  const points: number[] = [1000 + (i % 700), 1000];
  for (let k = 1; k < 40; k++) points.push(15, (k % 5) - 2);
  log.push(
    create(OpSchema, {
      opId: `op-${i}`,
      pageId: `p${i % PAGES}`,
      kind: { case: 'addObject', value: { object: { id: `o${i}`, type: ObjectType.STROKE, zKey: `z${i}`, props: { color: 'blue', size: 4, points } } } },
    }),
  );
}

// The server's answers: a page of 500 per request.
const answers = new Map<number, Uint8Array>();
for (let since = 0; since < MISSED; since += 500) {
  const ops = log.slice(since, since + 500).map((op, k) => ({ seq: BigInt(since + k + 1), op, uid: 'u' }));
  answers.set(since, toBinary(GetOpsResponseSchema, create(GetOpsResponseSchema, { ops, headSeq: BigInt(MISSED), more: since + 500 < MISSED })));
}

async function catchUp(): Promise<number> {
  const sockets = socketFactory();
  const pages = new Map<string, PageState>();
  let applied = 0;
  const sync = new BoardSync(
    {
      boardId: 'B',
      url: 'ws://x',
      protocols: () => [],
      fetchOps: async (since) => answers.get(since)!,
      fetchSnapshot: async () => new Uint8Array(),
      socket: sockets.factory,
    },
    {
      onOp: (d) => {
        let page = pages.get(d.op.pageId);
        if (!page) pages.set(d.op.pageId, (page = newPage()));
        applyToPage(page, d.op, d.uid, d.seq);
        applied += 1;
      },
    },
  );
  const ready = new Promise<void>((r) => sync.attach({ onReady: () => r() }));
  sync.start();
  await new Promise((r) => setTimeout(r, 0));
  const s = sockets.last();
  s.open();
  s.helloOk({ headSeq: BigInt(MISSED) });
  await ready;
  sync.stop();
  if (applied !== MISSED) throw new Error(`applied ${applied} of ${MISSED}`);
  return applied;
}

console.log(harness());
printTable('board sync', [await timeAsync('catch-up of 10,000 missed ops on 20 pages', catchUp, { warmups: 3, samples: 20 })]);
