// Catch-up of a long outage: 10,000 missed ops over 20 pages fetched in
// pages of 500, decoded, ordered and applied to the pages. Run with
// `npx vitest bench --run`.

import { create, toBinary } from '@bufbuild/protobuf';
import { bench, describe } from 'vitest';
import { GetOpsResponseSchema } from '../generated/moravine/collab/v1/collab_pb';
import { ObjectType, OpSchema, type Op } from '../generated/moravine/collab/v1/op_pb';
import { applyToPage, newPage, type PageState } from './model';
import { BoardSync } from './sync';
import { socketFactory } from './sync/fake-socket';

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

// The server's answers, encoded once: a page of 500 per request.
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
  if (applied !== MISSED) throw new Error(`applied ${applied}`);
  return applied;
}

describe('board sync', () => {
  bench('catch-up of 10,000 missed ops on 20 pages', async () => {
    await catchUp();
  }, { iterations: 10, warmupIterations: 2 });
});
