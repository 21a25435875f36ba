// A board engine over a scripted socket with one page of n pen strokes of
// 40 points, for the engine benchmarks.

import { create, toBinary } from '@bufbuild/protobuf';
import { BoardEngine, type DrawLayer, type EngineOptions } from '@moravine/classroom-kit/board/engine';
import { initPage } from '@moravine/classroom-kit/board/engine/fake-board';
import { toProtoObject, type BObject } from '@moravine/classroom-kit/board/model';
import { BoardSync } from '@moravine/classroom-kit/board/sync';
import { socketFactory } from '@moravine/classroom-kit/board/sync/fake-socket';
import { GetOpsResponseSchema, PageSnapshotSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/collab_pb';
import { ObjectType } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';

let seed = 11;
export const rnd = (): number => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};

/** A pen stroke of 40 points somewhere on the page. */
export function strokeAt(id: string, zKey: string): BObject {
  const x = rnd() * 1500;
  const y = rnd() * 820;
  const points: number[] = [];
  for (let k = 0; k < 40; k++) points.push(x + k * 2 + Math.sin(k / 3) * 5, y + Math.cos(k / 4) * 10);
  return { id, type: ObjectType.STROKE, groupId: '', zKey, props: { points, size: 4, color: 'blue' } };
}

function snapshotBytes(n: number): Uint8Array {
  const objects = [];
  for (let i = 0; i < n; i++) objects.push({ ...toProtoObject(strokeAt(`o${i}`, `m${String(i).padStart(6, '0')}`)), uid: `u${i % 30}` });
  return toBinary(PageSnapshotSchema, create(PageSnapshotSchema, { pageId: 'p1', seq: 0n, objects }));
}

const noOps = toBinary(GetOpsResponseSchema, create(GetOpsResponseSchema, { ops: [], headSeq: 0n, more: false }));

export async function board(objects: number, extra: Partial<EngineOptions> = {}) {
  const snap = snapshotBytes(objects);
  const sockets = socketFactory();
  const sync = new BoardSync({
    boardId: 'B',
    url: 'ws://bench',
    protocols: () => ['moravine.collab.v1'],
    fetchOps: async () => noOps,
    fetchSnapshot: async () => snap,
    socket: sockets.factory,
  });
  const perm = { writers: [], auto: false, stage: '', version: 1 };
  const engine = new BoardEngine({
    sync,
    viewer: { id: 'u-bench', isTeacher: true },
    initial: { id: 'B', pages: [initPage('p1', 0)], currentPageId: 'p1', perm, closed: false },
    ...extra,
  });
  const draws = new Map<DrawLayer, number>();
  engine.subscribeDraw((layer) => draws.set(layer, (draws.get(layer) ?? 0) + 1));
  engine.bind();
  sync.start();
  await new Promise((r) => setTimeout(r, 0));
  const socket = sockets.last();
  socket.open();
  socket.helloOk({ currentPageId: 'p1' });
  while (engine.page('p1') === null) await new Promise((r) => setTimeout(r, 1));
  return { sync, engine, socket, draws };
}

